// StreamServer: the ByteSink of a writer that streams its recording over TCP
// to one client at a time.
//
// The server listens on the address its caller chose and keeps the stream in
// a StreamBacklog, so that a client connecting at any moment receives it from
// its first byte. It never blocks the writer: each write appends to the
// backlog, looks once (without waiting) for a connection request, and makes
// one non-blocking send of what the client has not been sent yet. Nothing
// happens between the caller's calls.
//
// Any client that can reach the address may connect, and a new connection
// replaces the current client (whose connection is closed), which then
// receives the stream from byte 0: readers rely on taking over this way. The
// caller chooses the bind address; a loopback address keeps the stream on the
// machine, any other address is logged at Warn when the server is made.
//
// A client that goes away (reset, aborted, closed: ECONNRESET, ECONNABORTED,
// EPIPE, or a connection that timed out or lost its route) is dropped
// silently and never fails the writer; the bytes wait in the backlog for the
// next client. Other send failures drop the client and are returned, as are
// failures of the listener's poll and accept (except the transient ones:
// no connection waiting, an interrupted call, a connection aborted before it
// was accepted, and the network errors Linux passes on from a pending
// connection).
//
// The backlog is trimmed at record boundaries once it holds more than the
// threshold given at construction (see StreamBacklog): the stream header and
// every descriptors record stay, so a client connecting after a trim still
// receives a readable stream. The writer passes kDefaultThreshold.
//
// flush() first looks for a waiting client like a write, then sends until the
// client has everything, it is lost, or no byte went out for more than 1000
// whole milliseconds; it then returns success, and logs at Warn how many bytes
// the client did not receive. Without a client it returns at once.
//
// close() releases the listener and the client without sending anything
// more (flush first to deliver); later writes fail with EBADF.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "common/result.hpp"
#include "platform/socket.hpp"
#include "platform/socket_address.hpp"
#include "stream/byte_sink.hpp"
#include "stream/stream_backlog.hpp"

namespace tamsil {

class StreamServer final : public ByteSink {
 public:
  static constexpr uint64_t kDefaultThreshold = uint64_t{1} << 29;  // 536,870,912
  static constexpr int kListenBacklog = 1024;
  // How long flush() waits for progress before it gives up.
  static constexpr std::chrono::milliseconds kFlushPatience{1000};

  // Listens on `address` (SO_REUSEADDR, backlog 1024). The OS error when the
  // listener cannot be made, for instance EADDRINUSE for a port in use.
  static Result<std::unique_ptr<StreamServer>> create(const platform::SocketAddress& address,
                                                      uint64_t threshold = kDefaultThreshold);

  ~StreamServer() override;

  Status close() override;

  // The address listened on, with the port the OS chose when 0 was asked.
  const platform::SocketAddress& address() const { return address_; }
  bool has_client() const { return client_.is_open(); }
  // Bytes of the backlog the current client has been sent.
  size_t sent() const { return sent_; }
  const StreamBacklog& backlog() const { return backlog_; }
  // Clients accepted so far.
  uint64_t clients_accepted() const { return clients_accepted_; }

 protected:
  Status do_write(std::span<const uint8_t> bytes) override;
  Status do_flush() override;

 private:
  StreamServer(platform::Socket listener, platform::SocketAddress address, uint64_t threshold);

  // One look for a waiting connection; it replaces the current client.
  Status accept_waiting();
  // One send of the bytes the client has not been sent.
  Status send_once();
  void drop_client(const platform::OsStatus& failure);

  platform::Socket listener_;
  platform::SocketAddress address_;
  platform::Socket client_;
  StreamBacklog backlog_;
  size_t sent_ = 0;
  uint64_t bytes_sent_ = 0;  // over all clients, to tell progress
  uint64_t clients_accepted_ = 0;
  bool closed_ = false;
};

}  // namespace tamsil
