// Socket: an owned, non-blocking TCP socket (IPv4 or IPv6) with the few
// operations the stream transport needs, each reporting 0 or the errno value
// of its failure, like platform::File.
//
// Every socket is made with SOCK_NONBLOCK | SOCK_CLOEXEC, accepted ones too,
// so no operation ever waits except wait(), which waits at most the time it is
// given (level-triggered poll: readiness is reported for as long as it lasts).
// Would-block is always reported as EAGAIN. send() never raises SIGPIPE: a
// peer that went away is the error EPIPE or ECONNRESET.
//
// A Socket is movable, not copyable; destroying an open Socket closes it.
//
// Linux facts the callers build on:
//  - a non-blocking connect to a loopback port reports EINPROGRESS, also when
//    nothing listens there; the outcome shows when wait(Writable) is ready,
//    through take_error() (0 once connected, ECONNREFUSED when refused);
//  - a recv on a connection whose connect failed reports that failure once,
//    then 0 bytes forever, like an orderly close; a reset connection likewise
//    reports ECONNRESET once, then 0 bytes;
//  - ENOTCONN comes only from a socket whose connect has not completed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/socket_address.hpp"

namespace tamsil::platform {

enum class Readiness {
  Readable,  // data, a pending connection on a listener, an error or a hang-up
  Writable,  // room to send, a completed or failed connect, an error or a hang-up
};

class Socket {
 public:
  Socket() = default;
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // An unconnected TCP socket of `address`'s family.
  static int open(const SocketAddress& address, Socket* out);
  // open() and start_connect() in one; on failure no socket is kept.
  static int connect(const SocketAddress& address, Socket* out, bool* pending);
  // A listener bound to `address` (SO_REUSEADDR set first) with `backlog`
  // (the kernel clamps it to net.core.somaxconn). A port in use is EADDRINUSE.
  static int listen(const SocketAddress& address, int backlog, Socket* out);

  // Starts connecting. 0 with *pending true while the handshake runs (the
  // usual case), 0 with *pending false when it completed at once.
  int start_connect(const SocketAddress& address, bool* pending);
  // Accepts one pending connection; EAGAIN when there is none. `peer` may be
  // null.
  int accept(Socket* out, SocketAddress* peer);

  // Reads at most `size` bytes; *count = 0 with the result 0 means the peer
  // closed the connection (or size was 0).
  int receive(uint8_t* data, size_t size, size_t* count);
  // Sends at most `size` bytes, as many as the socket takes at once.
  int send(const uint8_t* data, size_t size, size_t* count);

  // Waits up to `timeout` (0: not at all) for the readiness asked for.
  int wait(Readiness readiness, std::chrono::nanoseconds timeout, bool* ready) const;
  // The pending error of the socket (SO_ERROR), which reading clears.
  int take_error(int* error);
  int local_address(SocketAddress* out) const;

  // SO_RCVBUF and SO_SNDBUF (the kernel doubles and bounds the value). Set the
  // receive buffer before connecting to limit the advertised window.
  int set_receive_buffer(int bytes);
  int set_send_buffer(int bytes);

  int close();
  // Closes with SO_LINGER {1, 0}: the peer sees a reset instead of an orderly
  // close.
  int close_with_reset();

  bool is_open() const { return fd_ >= 0; }

 private:
  explicit Socket(int fd) : fd_(fd) {}

  int fd_ = -1;
};

}  // namespace tamsil::platform
