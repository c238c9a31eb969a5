/*
 * Drives one non-blocking connection, a step at a time. receive() first settles a pending connect,
 * then either reads a chunk or applies the reconnect policy, and after a step without error lets
 * the mirror catch up with the buffer. Whether received_ is empty decides if a lost connection may
 * be replaced. A step that found nothing returns receives_ unchanged, so a caller can tell
 * progress by comparing counts.
 */
#include "stream/transport/net_client.hpp"

#include "common/log.hpp"

namespace tamsil {

namespace {

constexpr std::string_view kCouldNotConnect = "Could not connect to destination.";
constexpr std::string_view kStreamBroken =
    "Connection lost after the stream began: it is not continued on a new connection";

std::chrono::steady_clock::time_point steady_now() { return std::chrono::steady_clock::now(); }

}  // namespace

NetClient::NetClient(const platform::SocketAddress& address, std::unique_ptr<MirrorOutput> mirror,
                     Clock clock)
    : address_(address),
      mirror_(mirror ? std::make_unique<StreamMirror>(std::move(mirror), address.to_string())
                     : nullptr),
      clock_(clock ? std::move(clock) : Clock(&steady_now)),
      chunk_(kChunkSize, 0) {}

NetClient::~NetClient() {
  if (mirror_ == nullptr) return;
  // The mirror logs its own failures.
  Status ignored = mirror_->close(received_.bytes());
  (void)ignored;
}

Result<std::unique_ptr<NetClient>> NetClient::connect(const platform::SocketAddress& address,
                                                      std::unique_ptr<MirrorOutput> mirror,
                                                      Clock clock) {
  std::unique_ptr<NetClient> client(new NetClient(address, std::move(mirror), std::move(clock)));
  // A client that cannot start closes its (empty) mirror as it goes.
  Status started = client->start_connection();
  if (!started.ok()) return std::move(started).error();
  // Starts the first reconnect interval; this initial connect is not counted in attempts_.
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
    return ok_status();
  }
  // socket_ and state_ have not been touched yet, so this failure leaves the previous connection
  // in place.
  if (!started.ok()) return Error::io(started.error());
  if (platform::OsStatus fast = socket.set_no_delay(true); !fast.ok()) {
    TAMSIL_LOG(LogLevel_Warn, "TCP_NODELAY could not be set for the stream from ",
               address_.to_string(), ": ", fast.error().message());
  }
  socket_ = std::move(socket);  // closes the connection it replaces
  state_ = pending ? State::Connecting : State::Connected;
  return ok_status();
}

// A socket turns writable when its handshake ends, whether it succeeded or not, so the pending
// socket error has to be read to tell which. A failure here sets the state and is not returned;
// the same step then goes on to the reconnect policy.
void NetClient::check_connecting() {
  bool ready = false;
  if (!socket_.wait(platform::Readiness::Writable, std::chrono::nanoseconds(0), &ready).ok()) {
    state_ = State::Failed;
    return;
  }
  if (!ready) return;
  platform::OsStatus error;
  const platform::OsStatus taken = socket_.take_error(&error);
  if (!taken.ok() || !error.ok()) {
    TAMSIL_LOG(LogLevel_Info, "Could not connect to ", address_.to_string(), ": ",
               (error.ok() ? taken : error).error().message());
    state_ = State::Failed;
    return;
  }
  state_ = State::Connected;
}

// A query that fails reads as off.
bool NetClient::no_delay() const {
  bool on = false;
  return socket_.no_delay(&on).ok() && on;
}

Result<uint64_t> NetClient::receive() {
  if (state_ == State::Connecting) check_connecting();
  // The state is tested after check_connecting(), so a connect that has just completed is read in
  // this same step.
  const uint64_t count = TAMSIL_TRY(state_ == State::Connected ? read_ready() : not_connected());
  // Runs even when no bytes came in, which gives the mirror another chance to write what an
  // earlier failure left out.
  if (mirror_ != nullptr) TAMSIL_TRY(mirror_->follow(received_.bytes()));
  return count;
}

Result<uint64_t> NetClient::read_ready() {
  size_t count = 0;
  const platform::OsStatus received = socket_.receive(chunk_.data(), chunk_.size(), &count);
  if (received.kind() == OsErrorKind::WouldBlock || received.kind() == OsErrorKind::Interrupted) {
    return receives_;
  }
  if (received.kind() == OsErrorKind::NotConnected) return not_connected();
  if (!received.ok()) {
    Error failure = received.error();
    note_end(failure.message());
    return failure;
  }
  // The state stays Connected after an orderly end, so later steps come back here, read 0 bytes
  // and still count as receives. An end before the first byte therefore does not lead to a
  // reconnect.
  if (count == 0) note_end({});
  received_.append(std::span<const uint8_t>(chunk_.data(), count));
  return ++receives_;
}

void NetClient::note_end(std::string_view failure) {
  // Later steps find the same end again, and the first cause logged is the one that stands.
  if (ended_) return;
  ended_ = true;
  if (failure.empty()) {
    TAMSIL_LOG(LogLevel_Info, "The stream from ", address_.to_string(), " has ended after ",
               received_.size(),
               " bytes: the writer closed the connection (its recording or its process ended, "
               "or another reader took the stream over)");
  } else {
    TAMSIL_LOG(LogLevel_Warn, "The stream from ", address_.to_string(), " was cut off after ",
               received_.size(), " bytes: ", failure);
  }
}

Result<uint64_t> NetClient::not_connected() {
  if (received_.size() > 0) {
    note_end(kStreamBroken);
    return Error::message(std::string(kStreamBroken));
  }
  const std::chrono::steady_clock::time_point now = clock_();
  // A handshake still pending after the interval also lands here and is replaced by a new
  // connection.
  if (now - last_attempt_ > ReconnectPolicy::kInterval) {
    TAMSIL_LOG(LogLevel_Info, "Connecting again to ", address_.to_string());
    // An error returns before last_attempt_ moves, so the next step tries again without waiting
    // another interval.
    TAMSIL_TRY(start_connection());
    last_attempt_ = now;
    ++attempts_;
  }
  // If connects keep failing from time 0, the step just after 2 s makes attempt 1 and still
  // succeeds; the one just after 4 s makes attempt 2 and fails, though its new connection may yet
  // complete and be read by a later step.
  if (attempts_ > ReconnectPolicy::kMaxAttempts)
    return Error::message(std::string(kCouldNotConnect));
  return receives_;
}

}  // namespace tamsil
