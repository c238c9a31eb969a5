// StreamServer: the ByteSink of a writer that streams its recording over TCP
// to one client at a time.
//
// The server listens on the address its caller chose and keeps the stream in
// a StreamBacklog, so that a client connecting at any moment receives a
// readable stream: from its first byte until the backlog's first cut, and
// after that the stream header, every track description, the scene state
// (the latest sample of every track the cuts dropped, with its payloads),
// then the records kept (see StreamBacklog). It never blocks the writer's frame loop: a step
// looks once (without waiting) for a connection request and sends the client
// what it has not been sent, as far as the socket takes it at once. Nothing
// happens between the caller's calls.
//
// A step runs on every write that completes a record (each record goes to
// the socket whole, in one send, on a connection with TCP_NODELAY, so that a
// reader sees it at once), on every empty write, on serve() (the writer's
// handle_io, also when there is nothing new: a client connecting to an idle
// writer receives the stream at once) and at the start of flush().
//
// Any client that can reach the address may connect, and a new connection
// replaces the current client (whose connection is closed), which then
// receives the stream from its start: readers rely on taking over this way.
// The caller chooses the bind address; a loopback address keeps the stream on
// the machine, any other address is logged at Warn when the server is made.
//
// A client that goes away (reset, aborted, closed: ECONNRESET, ECONNABORTED,
// EPIPE, or a connection that timed out or lost its route) is dropped
// silently and never fails the writer; the bytes wait in the backlog for the
// next client. Any other send failure (no buffer space, the network down, ...)
// drops the client too, with a Warn line, and never fails the writer either.
//
// A client that falls behind by more than the backlog's threshold and
// kBehindSlack (the bytes of records kept that it has not been sent; see
// StreamBacklog::held_for) is disconnected after the step's sends, with a
// Warn line that says how far behind it was. The records kept for it alone
// can then be cut, so whatever the client does, the server holds at most its
// threshold of records and a few MiB (plus what every late client receives in
// front of them); the next client receives the stream as any late client
// does. The slack lets a client that connects to a full backlog read what it
// receives in front of the records (the scene state may be large) while the
// writer goes on.
//
// A failed look for a client (the poll or the accept: EMFILE, ENFILE,
// ENOBUFS, ENOMEM, ECONNABORTED, EPROTO, EPERM, ...) never fails the writer
// either: it is logged at Warn when such failures begin (or another failure
// takes their place) and the next step tries again.
//
// flush() sends until the client has everything, it is lost, or about
// kFlushLimit (1000 ms) have passed since the flush began, however slowly the
// bytes move. It then returns success; what the client has not been sent
// stays queued for it, in order, for the next steps, and a Warn line says how
// many bytes are waiting. Without a client it returns after its first step.
//
// close() releases the listener and the client without sending anything
// more (flush first to deliver); later writes fail (BadHandle).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "common/result.hpp"
#include "platform/socket.hpp"
#include "platform/socket_address.hpp"
#include "stream/byte_sink.hpp"
#include "stream/transport/stream_backlog.hpp"
#include "tamsil.h"

namespace tamsil {

class StreamServer final : public ByteSink {
 public:
  static constexpr uint64_t kDefaultThreshold = uint64_t{1} << 29;  // 536,870,912
  static constexpr int kListenBacklog = 1024;
  // The longest a flush waits for a client that reads slowly.
  static constexpr std::chrono::milliseconds kFlushLimit{1000};
  // How far beyond the threshold a client may fall behind before it is
  // disconnected.
  static constexpr uint64_t kBehindSlack = uint64_t{4} << 20;

  // Replacements for tests: the clock that flush() measures with, the
  // accept of a waiting connection, and a send to the client.
  struct Hooks {
    std::function<std::chrono::steady_clock::time_point()> clock;
    std::function<platform::OsStatus(platform::Socket& listener, platform::Socket* accepted,
                                     platform::SocketAddress* peer)>
        accept;
    std::function<platform::OsStatus(platform::Socket& client, const uint8_t* data, size_t size,
                                     size_t* count)>
        send;
  };

  // Listens on `address` (SO_REUSEADDR, backlog 1024). The OS error when the
  // listener cannot be made, for instance EADDRINUSE for a port in use.
  // `scene_bound` bounds the backlog's scene state (SceneState).
  static Result<std::unique_ptr<StreamServer>> create(
      const platform::SocketAddress& address, uint64_t threshold = kDefaultThreshold,
      Hooks hooks = {}, uint64_t scene_bound = SceneState::kDefaultBound);

  ~StreamServer() override;

  Status close() override;

  // The address listened on, with the port the OS chose when 0 was asked.
  const platform::SocketAddress& address() const { return address_; }
  bool has_client() const { return client_.is_open(); }
  // Bytes the current client has been sent since it connected.
  uint64_t sent() const { return client_sent_; }
  // Complete bytes the current client has not been sent yet (0 without one).
  uint64_t unsent() const;
  const StreamBacklog& backlog() const { return backlog_; }
  // Clients accepted so far.
  uint64_t clients_accepted() const { return clients_accepted_; }
  // Looks for a client that failed.
  uint64_t failed_accepts() const { return failed_accepts_; }
  // Whether the current client's connection sends without delay
  // (TCP_NODELAY is set); false without a client.
  bool client_no_delay() const;
  // Send calls made, to every client.
  uint64_t sends() const { return sends_; }
  // Clients disconnected for falling behind by more than the threshold.
  uint64_t clients_left_behind() const { return clients_left_behind_; }

 protected:
  Status do_write(std::span<const uint8_t> bytes) override;
  Status do_flush() override;
  Status do_serve() override;

 private:
  StreamServer(platform::Socket listener, platform::SocketAddress address, uint64_t threshold,
               Hooks hooks, uint64_t scene_bound);

  // One look for a client, the sends the socket takes, and a cut.
  Status step();
  // One look for a waiting connection; it replaces the current client.
  void accept_waiting();
  void note_accept_failure(const platform::OsStatus& failure);
  // Sends the client its unsent pieces until the socket takes no more; a
  // failed send drops the client.
  void send_pending();
  // Disconnects a client that fell behind by more than the threshold.
  void leave_behind_if_late();
  void drop_client(LogLevel level, std::string_view reason);

  platform::Socket listener_;
  platform::SocketAddress address_;
  Hooks hooks_;
  platform::Socket client_;
  StreamBacklog backlog_;
  StreamBacklog::Cursor cursor_;
  uint64_t client_sent_ = 0;
  uint64_t clients_accepted_ = 0;
  uint64_t failed_accepts_ = 0;
  // The accept failure in progress, ok when there is none.
  platform::OsStatus accept_failure_;
  uint64_t sends_ = 0;
  uint64_t clients_left_behind_ = 0;
  bool closed_ = false;
};

}  // namespace tamsil
