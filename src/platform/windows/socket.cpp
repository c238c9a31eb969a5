#include "platform/socket.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
// windows.h after winsock2.h, which it would otherwise replace by winsock 1.
#include <windows.h>

#include <climits>
#include <utility>

#include "platform/raw_address.hpp"
#include "platform/socket_native.hpp"

namespace tamsil::platform {

namespace {

// Windows Sockets 2.2, started once for the process and never stopped (the
// OS releases it when the process ends).
OsStatus start_winsock() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return OsStatus::from_code(started);
}

int io_size(size_t size) {
  return size < static_cast<size_t>(INT_MAX) ? static_cast<int>(size) : INT_MAX;
}

OsStatus make_non_blocking(SOCKET socket) {
  u_long on = 1;
  return ioctlsocket(socket, FIONBIO, &on) == 0 ? OsStatus() : last_socket_error();
}

// WSAPoll's timeout in milliseconds, rounded up so that a short wait still
// waits.
int poll_timeout(std::chrono::nanoseconds timeout) {
  if (timeout.count() <= 0) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  return ms < INT_MAX ? static_cast<int>(ms) : INT_MAX;
}

// Whether a connect of `socket` has failed, which Windows releases before 10
// version 2004 do not report through WSAPoll; select() reports it as an
// exception.
bool connect_failed(SOCKET socket) {
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(socket, &failed);
  timeval none{};
  return select(0, nullptr, nullptr, &failed, &none) > 0;
}

}  // namespace

OsStatus last_socket_error() { return OsStatus::from_code(WSAGetLastError()); }

OsStatus not_a_socket() { return OsStatus::from_code(WSAENOTSOCK); }

// A non-blocking connect that goes on in the background is "would block" on
// Windows.
bool connect_goes_on(const OsStatus& failure) {
  return failure.kind() == OsErrorKind::WouldBlock || failure.kind() == OsErrorKind::InProgress ||
         failure.kind() == OsErrorKind::Interrupted;
}

OsStatus Socket::keep_port_alone() {
  // SO_REUSEADDR would let another socket take the bound port on Windows;
  // SO_EXCLUSIVEADDRUSE keeps it this listener's alone.
  const BOOL on = TRUE;
  if (setsockopt(handle_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                 sizeof on) != 0) {
    return last_socket_error();
  }
  return OsStatus();
}

OsStatus Socket::open(const SocketAddress& address, Socket* out) {
  if (OsStatus started = start_winsock(); !started.ok()) return started;
  const SOCKET socket = WSASocketW(family_of(address), SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return last_socket_error();
  Socket owned(socket);
  if (OsStatus status = make_non_blocking(socket); !status.ok()) return status;
  *out = std::move(owned);
  return OsStatus();
}

OsStatus Socket::accept(Socket* out, SocketAddress* peer) {
  if (!is_open()) return not_a_socket();
  RawAddress raw;
  socklen_t length = sizeof raw.storage;
  const SOCKET socket = ::accept(handle_, raw.get(), &length);
  if (socket == INVALID_SOCKET) return last_socket_error();
  Socket accepted(socket);
  // Accepted sockets take the listener's non-blocking mode; set it anyway so
  // that no accepted socket can block.
  if (OsStatus status = make_non_blocking(socket); !status.ok()) return status;
  *out = std::move(accepted);
  if (peer != nullptr && !address_from(raw, peer)) *peer = SocketAddress::ipv4({}, 0);
  return OsStatus();
}

OsStatus Socket::receive(uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  if (!is_open()) return not_a_socket();
  const int got = ::recv(handle_, reinterpret_cast<char*>(data), io_size(size), 0);
  if (got == SOCKET_ERROR) return last_socket_error();
  *count = static_cast<size_t>(got);
  return OsStatus();
}

OsStatus Socket::send(const uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  if (!is_open()) return not_a_socket();
  // Windows raises no signal for a peer that went away.
  const int sent = ::send(handle_, reinterpret_cast<const char*>(data), io_size(size), 0);
  if (sent == SOCKET_ERROR) return last_socket_error();
  *count = static_cast<size_t>(sent);
  return OsStatus();
}

OsStatus Socket::wait(Readiness readiness, std::chrono::nanoseconds timeout, bool* ready) const {
  *ready = false;
  if (!is_open()) return not_a_socket();
  WSAPOLLFD entry{};
  entry.fd = handle_;
  entry.events = readiness == Readiness::Readable ? POLLRDNORM : POLLWRNORM;
  const int result = WSAPoll(&entry, 1, poll_timeout(timeout));
  if (result == SOCKET_ERROR)
    return WSAGetLastError() == WSAEINTR ? OsStatus() : last_socket_error();
  // An error or a hang-up counts as ready: the next operation reports it.
  *ready = result > 0 && (entry.revents & (entry.events | POLLERR | POLLHUP | POLLNVAL)) != 0;
  if (!*ready && readiness == Readiness::Writable) *ready = connect_failed(handle_);
  return OsStatus();
}

OsStatus Socket::close() {
  if (!is_open()) return OsStatus();
  const SOCKET socket = std::exchange(handle_, kNoSocket);
  return closesocket(socket) == 0 ? OsStatus() : last_socket_error();
}

}  // namespace tamsil::platform
