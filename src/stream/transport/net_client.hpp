// NetClient: the Receiver of a network replay, over one TCP connection to a
// StreamServer, with an optional mirror of the received bytes.
//
// receive() never waits. Each step reads at most 1 MiB of whatever the
// connection has ready, appends it to the ReceiveBuffer (which only grows, so
// every offset a replay indexed stays valid) and hands the same bytes to the
// mirror. A step that read bytes, or found the connection closed by the
// writer (0 bytes: the end of the stream), counts as a receive step; one that
// found nothing ready does not. A reset or any other receive failure is
// returned with the OS's text; the kernel then reports the connection as
// closed, so later steps read 0 bytes.
//
// The connection is in one of three states, since a non-blocking connect on
// Linux shows neither a pending nor a refused connect as "not connected":
// connecting (the handshake runs; checked without waiting at each step),
// connected, or failed (refused, or any other connect error). Connecting and
// failed are "not connected", and then the reconnect policy applies: when
// more than 2 s have passed since the last attempt (strictly), a new
// connection replaces the old one and counts an attempt; once more than one
// attempt has been made, every not-connected step fails with "Could not
// connect to destination." (a reconnection is still made every 2 s). A new
// connection is attempted only before the first byte has arrived: a stream is
// never continued on a new connection, whose writer would start again with
// its stream header behind the bytes received.
//
// Every socket has TCP_NODELAY (the client never sends, but a reader should
// not wait on its own acknowledgements either).
//
// The end of the connection is logged once: at Info when the writer closed it
// (its recording ended, its process ended, or another reader took the stream
// over; every later step reads 0 bytes), at Warn when it was reset or failed
// otherwise (the step that finds it returns the OS's failure, later steps read
// 0 bytes). ended() tells the same.
//
// The mirror (a StreamMirror over a MirrorOutput, a file in practice) follows
// the received bytes at every step without a hole: when its output fails, the
// step that found the failure returns "I/O error" with it as cause (the bytes
// it received stay in the buffer and count as received, so the replay reads
// them on its next pass), and later steps write the missing bytes again until
// the output takes them; only the first failure of a run is returned.
// Destroying the client closes the connection and the mirror, whose last
// bytes are written out (a failure there is logged at Warn).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/result.hpp"
#include "platform/socket.hpp"
#include "platform/socket_address.hpp"
#include "stream/transport/receiver.hpp"
#include "stream/transport/stream_mirror.hpp"

namespace tamsil {

// When a client that is not connected connects again. The values are fixed.
struct ReconnectPolicy {
  static constexpr std::chrono::seconds kInterval{2};
  static constexpr uint64_t kMaxAttempts = 1;
};

class NetClient final : public Receiver {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  enum class State { Connecting, Connected, Failed };

  static constexpr size_t kChunkSize = 1 << 20;  // the most bytes one step reads

  // Starts connecting to `address`; the mirror may be null. A connect that
  // cannot even be started is "I/O error" with the OS error as cause, and the
  // mirror is closed; a refused connect is not an error here (the client is
  // then not connected). `clock` replaces the steady clock, for tests.
  static Result<std::unique_ptr<NetClient>> connect(const platform::SocketAddress& address,
                                                    std::unique_ptr<MirrorOutput> mirror,
                                                    Clock clock = {});

  ~NetClient() override;

  // The receive count after the step, or the step's error.
  Result<uint64_t> receive() override;
  const ReceiveBuffer& buffer() const override { return received_; }

  const platform::SocketAddress& address() const { return address_; }
  State state() const { return state_; }
  uint64_t receives() const { return receives_; }
  // Reconnections made so far.
  uint64_t attempts() const { return attempts_; }
  bool has_mirror() const { return mirror_ != nullptr; }
  const StreamMirror* mirror() const { return mirror_.get(); }
  // Whether the connection sends without delay (TCP_NODELAY is set).
  bool no_delay() const;
  // Whether the connection has ended after it was established (see above).
  bool ended() const { return ended_; }

 private:
  NetClient(const platform::SocketAddress& address, std::unique_ptr<MirrorOutput> mirror,
            Clock clock);

  // Starts a connection into `socket_` and `state_`; only a connect that
  // cannot be started fails.
  Status start_connection();
  // Moves a connecting connection on, without waiting.
  void check_connecting();
  Result<uint64_t> read_ready();
  Result<uint64_t> not_connected();
  // Logs the end of the connection, once; `failure` is the OS's text of a
  // reset (empty for an orderly end).
  void note_end(std::string_view failure);

  platform::SocketAddress address_;
  std::unique_ptr<StreamMirror> mirror_;
  Clock clock_;
  std::chrono::steady_clock::time_point last_attempt_;
  uint64_t attempts_ = 0;
  platform::Socket socket_;
  State state_ = State::Failed;
  std::vector<uint8_t> chunk_;
  ReceiveBuffer received_;
  uint64_t receives_ = 0;
  bool ended_ = false;
};

}  // namespace tamsil
