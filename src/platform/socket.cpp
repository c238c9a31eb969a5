#include "platform/socket.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace tamsil::platform {

namespace {

// The sockaddr form of an address.
struct RawAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

RawAddress raw_from(const SocketAddress& address) {
  RawAddress raw;
  if (address.is_ipv6()) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(address.port());
    in6.sin6_scope_id = address.scope_id();
    std::memcpy(&in6.sin6_addr, address.bytes().data(), 16);
    std::memcpy(&raw.storage, &in6, sizeof in6);
    raw.length = sizeof in6;
  } else {
    sockaddr_in in4{};
    in4.sin_family = AF_INET;
    in4.sin_port = htons(address.port());
    std::memcpy(&in4.sin_addr, address.bytes().data(), 4);
    std::memcpy(&raw.storage, &in4, sizeof in4);
    raw.length = sizeof in4;
  }
  return raw;
}

int address_from(const sockaddr_storage& storage, SocketAddress* out) {
  if (storage.ss_family == AF_INET) {
    sockaddr_in in4;
    std::memcpy(&in4, &storage, sizeof in4);
    std::array<uint8_t, 4> octets;
    std::memcpy(octets.data(), &in4.sin_addr, 4);
    *out = SocketAddress::ipv4(octets, ntohs(in4.sin_port));
    return 0;
  }
  if (storage.ss_family == AF_INET6) {
    sockaddr_in6 in6;
    std::memcpy(&in6, &storage, sizeof in6);
    std::array<uint8_t, 16> bytes;
    std::memcpy(bytes.data(), &in6.sin6_addr, 16);
    *out = SocketAddress::ipv6(bytes, ntohs(in6.sin6_port), in6.sin6_scope_id);
    return 0;
  }
  return EAFNOSUPPORT;
}

int would_block_as_eagain(int code) { return code == EWOULDBLOCK ? EAGAIN : code; }

size_t io_size(size_t size) { return size < static_cast<size_t>(SSIZE_MAX) ? size : SSIZE_MAX; }

}  // namespace

Socket::~Socket() { close(); }

Socket::Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int Socket::open(const SocketAddress& address, Socket* out) {
  const int family = address.is_ipv6() ? AF_INET6 : AF_INET;
  const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return errno;
  *out = Socket(fd);
  return 0;
}

int Socket::connect(const SocketAddress& address, Socket* out, bool* pending) {
  Socket socket;
  if (int code = open(address, &socket); code != 0) return code;
  if (int code = socket.start_connect(address, pending); code != 0) return code;
  *out = std::move(socket);
  return 0;
}

int Socket::listen(const SocketAddress& address, int backlog, Socket* out) {
  Socket socket;
  if (int code = open(address, &socket); code != 0) return code;
  const int on = 1;
  if (::setsockopt(socket.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return errno;
  const RawAddress raw = raw_from(address);
  if (::bind(socket.fd_, raw.get(), raw.length) != 0) return errno;
  if (::listen(socket.fd_, backlog) != 0) return errno;
  *out = std::move(socket);
  return 0;
}

int Socket::start_connect(const SocketAddress& address, bool* pending) {
  *pending = false;
  if (fd_ < 0) return EBADF;
  const RawAddress raw = raw_from(address);
  if (::connect(fd_, raw.get(), raw.length) == 0) return 0;
  // An interrupted non-blocking connect goes on in the background, like one
  // in progress.
  if (errno == EINPROGRESS || errno == EINTR) {
    *pending = true;
    return 0;
  }
  return errno;
}

int Socket::accept(Socket* out, SocketAddress* peer) {
  if (fd_ < 0) return EBADF;
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  const int fd =
      ::accept4(fd_, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return would_block_as_eagain(errno);
  *out = Socket(fd);
  if (peer != nullptr && address_from(storage, peer) != 0) *peer = SocketAddress::ipv4({}, 0);
  return 0;
}

int Socket::receive(uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  if (fd_ < 0) return EBADF;
  const ssize_t got = ::recv(fd_, data, io_size(size), MSG_DONTWAIT);
  if (got < 0) return would_block_as_eagain(errno);
  *count = static_cast<size_t>(got);
  return 0;
}

int Socket::send(const uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  if (fd_ < 0) return EBADF;
  const ssize_t sent = ::send(fd_, data, io_size(size), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent < 0) return would_block_as_eagain(errno);
  *count = static_cast<size_t>(sent);
  return 0;
}

int Socket::wait(Readiness readiness, std::chrono::nanoseconds timeout, bool* ready) const {
  *ready = false;
  if (fd_ < 0) return EBADF;
  pollfd entry{};
  entry.fd = fd_;
  entry.events = readiness == Readiness::Readable ? POLLIN : POLLOUT;
  if (timeout.count() < 0) timeout = std::chrono::nanoseconds(0);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timespec limit{};
  limit.tv_sec = static_cast<time_t>(seconds.count());
  limit.tv_nsec = static_cast<long>((timeout - seconds).count());
  const int result = ::ppoll(&entry, 1, &limit, nullptr);
  if (result < 0) return errno == EINTR ? 0 : errno;
  // An error or a hang-up counts as ready: the next operation reports it.
  *ready = result > 0 && (entry.revents & (entry.events | POLLERR | POLLHUP)) != 0;
  return 0;
}

int Socket::take_error(int* error) {
  *error = 0;
  if (fd_ < 0) return EBADF;
  socklen_t length = sizeof *error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, error, &length) != 0) return errno;
  return 0;
}

int Socket::local_address(SocketAddress* out) const {
  if (fd_ < 0) return EBADF;
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return errno;
  return address_from(storage, out);
}

int Socket::set_receive_buffer(int bytes) {
  if (fd_ < 0) return EBADF;
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0) return errno;
  return 0;
}

int Socket::set_send_buffer(int bytes) {
  if (fd_ < 0) return EBADF;
  if (::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0) return errno;
  return 0;
}

int Socket::close() {
  if (fd_ < 0) return 0;
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close fails, so it is never retried.
  return ::close(fd) == 0 ? 0 : errno;
}

int Socket::close_with_reset() {
  if (fd_ < 0) return 0;
  linger option{};
  option.l_onoff = 1;
  option.l_linger = 0;
  const int set = ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option) == 0 ? 0 : errno;
  const int closed = close();
  return set != 0 ? set : closed;
}

}  // namespace tamsil::platform
