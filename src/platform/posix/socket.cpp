#include "platform/socket.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/raw_address.hpp"
#include "platform/socket_native.hpp"

namespace tamsil::platform {

namespace {

size_t io_size(size_t size) { return size < static_cast<size_t>(SSIZE_MAX) ? size : SSIZE_MAX; }

}  // namespace

OsStatus last_socket_error() { return OsStatus::from_code(errno); }

OsStatus not_a_socket() { return OsStatus::from_code(EBADF); }

// An interrupted non-blocking connect goes on in the background, like one in
// progress.
bool connect_goes_on(const OsStatus& failure) {
  return failure.kind() == OsErrorKind::InProgress || failure.kind() == OsErrorKind::Interrupted;
}

OsStatus Socket::keep_port_alone() {
  // On Linux SO_REUSEADDR only lets a new listener bind past connections of
  // an old one in TIME_WAIT; a port another socket listens on stays refused.
  const int on = 1;
  if (::setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    return last_socket_error();
  }
  return OsStatus();
}

OsStatus Socket::open(const SocketAddress& address, Socket* out) {
  const int fd =
      ::socket(family_of(address), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return last_socket_error();
  *out = Socket(fd);
  return OsStatus();
}

OsStatus Socket::accept(Socket* out, SocketAddress* peer) {
  if (!is_open()) return not_a_socket();
  RawAddress raw;
  socklen_t length = sizeof raw.storage;
  const int fd = ::accept4(handle_, raw.get(), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return last_socket_error();
  *out = Socket(fd);
  if (peer != nullptr && !address_from(raw, peer)) *peer = SocketAddress::ipv4({}, 0);
  return OsStatus();
}

OsStatus Socket::receive(uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  if (!is_open()) return not_a_socket();
  const ssize_t got = ::recv(handle_, data, io_size(size), MSG_DONTWAIT);
  if (got < 0) return last_socket_error();
  *count = static_cast<size_t>(got);
  return OsStatus();
}

OsStatus Socket::send(const uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  if (!is_open()) return not_a_socket();
  const ssize_t sent = ::send(handle_, data, io_size(size), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent < 0) return last_socket_error();
  *count = static_cast<size_t>(sent);
  return OsStatus();
}

OsStatus Socket::wait(Readiness readiness, std::chrono::nanoseconds timeout, bool* ready) const {
  *ready = false;
  if (!is_open()) return not_a_socket();
  pollfd entry{};
  entry.fd = handle_;
  entry.events = readiness == Readiness::Readable ? POLLIN : POLLOUT;
  if (timeout.count() < 0) timeout = std::chrono::nanoseconds(0);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timespec limit{};
  limit.tv_sec = static_cast<time_t>(seconds.count());
  limit.tv_nsec = static_cast<long>((timeout - seconds).count());
  const int result = ::ppoll(&entry, 1, &limit, nullptr);
  if (result < 0) return errno == EINTR ? OsStatus() : last_socket_error();
  // An error or a hang-up counts as ready: the next operation reports it.
  *ready = result > 0 && (entry.revents & (entry.events | POLLERR | POLLHUP)) != 0;
  return OsStatus();
}

OsStatus Socket::close() {
  if (!is_open()) return OsStatus();
  const int fd = std::exchange(handle_, kNoSocket);
  // Linux releases the descriptor even when close fails, so it is never retried.
  return ::close(fd) == 0 ? OsStatus() : last_socket_error();
}

}  // namespace tamsil::platform
