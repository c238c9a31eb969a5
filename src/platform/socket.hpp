// Socket: an owned, non-blocking TCP socket (IPv4 or IPv6) with the few
// operations the stream transport needs, each reporting its outcome as an
// OsStatus, like platform::File.
//
// Every socket is non-blocking from the start, accepted ones too, and is not
// inherited by child processes, so no operation ever waits except wait(),
// which waits at most the time it is given (level-triggered: readiness is
// reported for as long as it lasts). An operation that cannot proceed now is
// WouldBlock. send() never raises a signal: a peer that went away is the
// error Closed or Reset.
//
// A Socket is movable, not copyable; destroying an open Socket closes it.
//
// Facts the callers build on, on every OS:
//  - a non-blocking connect to a loopback port usually starts in the
//    background, also when nothing listens there; the outcome shows when
//    wait(Writable) is ready, through take_error() (ok once connected,
//    Refused when refused). It may also be refused at once (Refused);
//  - a receive on a connection whose connect failed reports that failure
//    once, then 0 bytes forever, like an orderly close; a reset connection
//    likewise reports Reset once, then 0 bytes (Linux; Windows keeps
//    reporting the failure);
//  - NotConnected comes only from a socket whose connect has not completed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/os_status.hpp"
#include "platform/socket_address.hpp"

namespace tamsil::platform {

enum class Readiness {
  Readable,  // data, a pending connection on a listener, an error or a hang-up
  Writable,  // room to send, a completed or failed connect, an error or a hang-up
};

class Socket {
 public:
  Socket() = default;
  ~Socket() { (void)close(); }
  Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, kNoSocket)) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      (void)close();
      handle_ = std::exchange(other.handle_, kNoSocket);
    }
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // An unconnected TCP socket of `address`'s family.
  static OsStatus open(const SocketAddress& address, Socket* out);
  // open() and start_connect() in one; on failure no socket is kept.
  static OsStatus connect(const SocketAddress& address, Socket* out, bool* pending);
  // A listener bound to `address` with `backlog` (the OS may bound it). No
  // other socket can take the port while the listener holds it, and a
  // listener closed a moment ago does not keep its port from a new one
  // (SO_REUSEADDR on POSIX systems, SO_EXCLUSIVEADDRUSE on Windows). A port
  // in use is AddressInUse.
  static OsStatus listen(const SocketAddress& address, int backlog, Socket* out);

  // Starts connecting: ok with *pending true while the handshake runs (the
  // usual case), ok with *pending false when it completed at once.
  OsStatus start_connect(const SocketAddress& address, bool* pending);
  // Accepts one pending connection; WouldBlock when there is none. `peer`
  // may be null.
  OsStatus accept(Socket* out, SocketAddress* peer);

  // Reads at most `size` bytes; *count = 0 with an ok result means the peer
  // closed the connection (or size was 0).
  OsStatus receive(uint8_t* data, size_t size, size_t* count);
  // Sends at most `size` bytes, as many as the socket takes at once.
  OsStatus send(const uint8_t* data, size_t size, size_t* count);

  // Waits up to `timeout` (0: not at all) for the readiness asked for.
  OsStatus wait(Readiness readiness, std::chrono::nanoseconds timeout, bool* ready) const;
  // The pending error of the socket (SO_ERROR), which reading clears: ok in
  // `*pending` when there is none.
  OsStatus take_error(OsStatus* pending);
  OsStatus local_address(SocketAddress* out) const;

  // SO_RCVBUF and SO_SNDBUF (the OS may double and bound the value). Set the
  // receive buffer before connecting to limit the advertised window.
  OsStatus set_receive_buffer(int bytes);
  OsStatus set_send_buffer(int bytes);
  // TCP_NODELAY: with it on, every send goes out at once instead of waiting
  // for the peer to acknowledge the previous one (Nagle's algorithm).
  OsStatus set_no_delay(bool on);
  OsStatus no_delay(bool* on) const;

  OsStatus close();
  // Closes with SO_LINGER {1, 0}: the peer sees a reset instead of an orderly
  // close.
  OsStatus close_with_reset();

  bool is_open() const { return handle_ != kNoSocket; }

 private:
  // A POSIX file descriptor, or a Windows SOCKET (an unsigned handle as wide
  // as a pointer, INVALID_SOCKET for none).
#ifdef _WIN32
  using Handle = uintptr_t;
  static constexpr Handle kNoSocket = ~uintptr_t{0};
#else
  using Handle = int;
  static constexpr Handle kNoSocket = -1;
#endif

  explicit Socket(Handle handle) : handle_(handle) {}

  // Keeps other sockets from the port a listener binds, without keeping a
  // new listener from a port an old one left a moment ago.
  OsStatus keep_port_alone();

  Handle handle_ = kNoSocket;
};

}  // namespace tamsil::platform
