/*
 * Receives a stream over a socket, driven by repeated receive() calls that check a pending
 * connection, read what has arrived or try to connect again. Arriving bytes go to the received
 * buffer and then to the optional mirror. While nothing has been received, a refused or lost
 * connection is retried at intervals; once bytes are held, it becomes an error. The returned
 * number counts completed reads, so an unchanged number means that no read completed.
 */
#include "stream/net_client.hpp"

#include "common/log.hpp"

namespace tamsil {

namespace {

constexpr std::string_view kCouldNotConnect = "Could not connect to destination.";
constexpr std::string_view kStreamBroken =
    "Connection lost after the stream began: it is not continued on a new connection";

std::chrono::steady_clock::time_point steady_now() { return std::chrono::steady_clock::now(); }

}  // namespace

NetClient::NetClient(const platform::SocketAddress& address, std::unique_ptr<ByteSink> mirror,
                     Clock clock)
    : address_(address),
      mirror_(std::move(mirror)),
      clock_(clock ? std::move(clock) : Clock(&steady_now)),
      chunk_(kChunkSize, 0) {}

NetClient::~NetClient() {
  if (mirror_ == nullptr) return;
  // A failure can only be logged here, since a destructor has no result to return.
  Status closed = mirror_->close();
  if (!closed.ok()) {
    TAMSIL_LOG(LogLevel_Warn, "The mirror of the stream from ", address_.to_string(),
               " could not be completed: ", closed.error().render());
  }
}

Result<std::unique_ptr<NetClient>> NetClient::connect(const platform::SocketAddress& address,
                                                      std::unique_ptr<ByteSink> mirror,
                                                      Clock clock) {
  std::unique_ptr<NetClient> client(new NetClient(address, std::move(mirror), std::move(clock)));
  Status started = client->start_connection();
  if (!started.ok()) {
    // Leaves the destructor no mirror to close, so a failed start is reported once, by its own
    // error.
    client->close_mirror();
    return std::move(started).error();
  }
  // Starts the interval before the first retry, so that receive() does not reconnect at once.
  client->last_attempt_ = client->clock_();
  return client;
}

Status NetClient::start_connection() {
  platform::Socket socket;
  bool pending = false;
  const platform::OsStatus started = platform::Socket::connect(address_, &socket, &pending);
  if (started.kind() == OsErrorKind::Refused) {
    // Refused before the call returned: not connected, like a connect that
    // is refused later.
    socket_ = platform::Socket();
    state_ = State::Failed;
    // Success here keeps the client alive for receive() to retry; any other failure to start is
    // returned to the caller.
    return ok_status();
  }
  if (!started.ok()) return Error::io(started.error());
  socket_ = std::move(socket);  // closes the connection it replaces
  state_ = pending ? State::Connecting : State::Connected;
  return ok_status();
}

void NetClient::check_connecting() {
  bool ready = false;
  // A zero timeout only polls, so a pending connection does not hold the caller up.
  if (!socket_.wait(platform::Readiness::Writable, std::chrono::nanoseconds(0), &ready).ok()) {
    state_ = State::Failed;
    return;
  }
  if (!ready) return;
  platform::OsStatus error;
  // Writable means only that the attempt has ended; the socket's pending error tells whether it
  // succeeded.
  const platform::OsStatus taken = socket_.take_error(&error);
  if (!taken.ok() || !error.ok()) {
    TAMSIL_LOG(LogLevel_Info, "Could not connect to ", address_.to_string(), ": ",
               (error.ok() ? taken : error).error().message());
    state_ = State::Failed;
    return;
  }
  state_ = State::Connected;
}

Result<uint64_t> NetClient::receive() {
  if (state_ == State::Connecting) check_connecting();
  if (state_ == State::Connected) return read_ready();
  return not_connected();
}

Result<uint64_t> NetClient::read_ready() {
  size_t count = 0;
  const platform::OsStatus received = socket_.receive(chunk_.data(), chunk_.size(), &count);
  if (received.kind() == OsErrorKind::WouldBlock || received.kind() == OsErrorKind::Interrupted) {
    // Nothing to read yet is no error, and the unchanged count tells the caller so.
    return receives_;
  }
  if (received.kind() == OsErrorKind::NotConnected) return not_connected();
  if (!received.ok()) return received.error();
  const std::span<const uint8_t> bytes(chunk_.data(), count);
  // Appended before the mirror is written, so a mirror failure does not lose the bytes, although
  // that call returns the error and leaves the count as it was.
  received_.append(bytes);
  TAMSIL_TRY(mirror_bytes(bytes));
  return ++receives_;
}

Result<uint64_t> NetClient::not_connected() {
  // Bytes of a new connection are never joined to those already held, so only a client that has
  // received nothing reconnects.
  if (received_.size() > 0) return Error::message(std::string(kStreamBroken));
  const std::chrono::steady_clock::time_point now = clock_();
  if (now - last_attempt_ > ReconnectPolicy::kInterval) {
    TAMSIL_LOG(LogLevel_Info, "Connecting again to ", address_.to_string());
    TAMSIL_TRY(start_connection());
    last_attempt_ = now;
    ++attempts_;
  }
  if (attempts_ > ReconnectPolicy::kMaxAttempts)
    return Error::message(std::string(kCouldNotConnect));
  return receives_;
}

Status NetClient::mirror_bytes(std::span<const uint8_t> bytes) {
  if (mirror_ == nullptr || bytes.empty()) return ok_status();
  Status written = mirror_->write(bytes);
  if (written.ok()) return ok_status();
  TAMSIL_LOG(LogLevel_Warn, "The mirror of the stream from ", address_.to_string(),
             " failed and is closed: ", written.error().render());
  // Drops the mirror, so that later reads go on without one.
  close_mirror();
  return Error::io(std::move(written).error());
}

void NetClient::close_mirror() {
  if (mirror_ == nullptr) return;
  // The failure that made the caller close it is the one to report.
  Status ignored = mirror_->close();
  (void)ignored;
  mirror_.reset();
}

}  // namespace tamsil
