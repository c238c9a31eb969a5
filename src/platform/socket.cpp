// The socket operations that are the same on every OS: the BSD socket calls
// behind them have one form on POSIX systems and Windows (Windows takes
// option values as char pointers, which POSIX systems take as well).
#include "platform/socket.hpp"

#ifndef _WIN32
#include <netinet/tcp.h>  // TCP_NODELAY; Windows has it with the socket calls
#endif

#include "platform/raw_address.hpp"
#include "platform/socket_native.hpp"

namespace tamsil::platform {

namespace {

// The handle's type is deduced because native sockets have different types on POSIX systems and
// Windows.
template <class Handle>
OsStatus set_option(Handle socket, int level, int name, const void* value, int length) {
  return ::setsockopt(socket, level, name, static_cast<const char*>(value), length) == 0
             ? OsStatus()
             : last_socket_error();
}

}  // namespace

// *out is assigned only once the connection is made or under way. When *pending is true, the
// caller waits for the socket to become writable and then asks take_error() how the attempt ended.
OsStatus Socket::connect(const SocketAddress& address, Socket* out, bool* pending) {
  Socket socket;
  if (OsStatus status = open(address, &socket); !status.ok()) return status;
  if (OsStatus status = socket.start_connect(address, pending); !status.ok()) return status;
  *out = std::move(socket);
  return OsStatus();
}

OsStatus Socket::listen(const SocketAddress& address, int backlog, Socket* out) {
  Socket socket;
  if (OsStatus status = open(address, &socket); !status.ok()) return status;
  // The option must be set before bind(), the call that consults it when it decides whether the
  // port is free.
  if (OsStatus status = socket.keep_port_alone(); !status.ok()) return status;
  const RawAddress raw = raw_from(address);
  // With port 0 the OS picks a free port here; local_address() then tells which one.
  if (::bind(socket.handle_, raw.get(), raw.length) != 0) return last_socket_error();
  if (::listen(socket.handle_, backlog) != 0) return last_socket_error();
  *out = std::move(socket);
  return OsStatus();
}

OsStatus Socket::start_connect(const SocketAddress& address, bool* pending) {
  *pending = false;
  if (!is_open()) return not_a_socket();
  const RawAddress raw = raw_from(address);
  if (::connect(handle_, raw.get(), raw.length) == 0) return OsStatus();
  // Taken at once, since a later call could overwrite the OS's last error.
  const OsStatus failure = last_socket_error();
  if (!connect_goes_on(failure)) return failure;
  *pending = true;
  return OsStatus();
}

// Gives two results: the return value says whether the query itself worked, and *pending holds the
// socket's own error. Reading SO_ERROR also clears it, so a refused connection shows up once as
// Refused, and asking again would normally give success. Keep the first answer.
OsStatus Socket::take_error(OsStatus* pending) {
  *pending = OsStatus();
  if (!is_open()) return not_a_socket();
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return last_socket_error();
  }
  *pending = OsStatus::from_code(error);
  return OsStatus();
}

OsStatus Socket::local_address(SocketAddress* out) const {
  if (!is_open()) return not_a_socket();
  RawAddress raw;
  // Goes in as the room available and comes back as the address's size; starting from 0 would
  // leave no room for the address.
  socklen_t length = sizeof raw.storage;
  if (::getsockname(handle_, raw.get(), &length) != 0) return last_socket_error();
  return address_from(raw, out) ? OsStatus() : OsStatus::of(OsErrorKind::FamilyUnsupported);
}

// The size is a request, not a promise: Linux, for one, doubles the value and caps it at a system
// limit.
OsStatus Socket::set_receive_buffer(int bytes) {
  if (!is_open()) return not_a_socket();
  return set_option(handle_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

OsStatus Socket::set_send_buffer(int bytes) {
  if (!is_open()) return not_a_socket();
  return set_option(handle_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

OsStatus Socket::set_no_delay(bool on) {
  if (!is_open()) return not_a_socket();
  // The option is read as an int, so the bool is widened first; its own size would be too short.
  const int value = on ? 1 : 0;
  return set_option(handle_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

OsStatus Socket::no_delay(bool* on) const {
  *on = false;
  if (!is_open()) return not_a_socket();
  int value = 0;
  socklen_t length = sizeof value;
  if (::getsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&value), &length) !=
      0) {
    return last_socket_error();
  }
  *on = value != 0;
  return OsStatus();
}

// Lingering switched on with a time of 0 makes close() discard unsent data and send a reset in
// place of the orderly end of the stream. The option therefore has to be set before the close.
OsStatus Socket::close_with_reset() {
  if (!is_open()) return OsStatus();
  linger option{};
  option.l_onoff = 1;
  option.l_linger = 0;
  const OsStatus set = set_option(handle_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
  // Runs even when setting the option failed, so that the handle is still given up. The option's
  // error is then the one returned, because it means the close was not set up to reset the
  // connection.
  const OsStatus closed = close();
  return !set.ok() ? set : closed;
}

}  // namespace tamsil::platform
