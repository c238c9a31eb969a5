/*
 * Serves one growing stream to a single TCP client without threads of its own: do_write(),
 * do_serve() and do_flush() all lead to step(). A step accepts a waiting connection, sends from
 * the backlog, judges whether the client is too late and lets the backlog cut. cursor_ is the
 * client's place in backlog_ and is reset whenever a client arrives or is dropped. Trouble with a
 * client or an accept ends in the log and never in the returned status.
 */
#include "stream/transport/stream_server.hpp"

#include <algorithm>
#include <array>

#include "common/log.hpp"
#include "common/str_cat.hpp"

namespace tamsil {

namespace {

using K = OsErrorKind;

// Send failures that mean the client went away: it is dropped, the writer
// goes on.
constexpr std::array kClientGone = {K::Reset,    K::Aborted,         K::Closed,
                                    K::TimedOut, K::HostUnreachable, K::NetworkUnreachable};

// Looks at the kind alone, not the OS code. The client is dropped either way; the answer only
// picks the log level, Info for these kinds and Warn for the rest.
bool client_gone(const platform::OsStatus& status) {
  return std::find(kClientGone.begin(), kClientGone.end(), status.kind()) != kClientGone.end();
}

// Outcomes that mean "nothing can be done now" rather than a failure.
bool not_now(const platform::OsStatus& status) {
  return status.kind() == K::WouldBlock || status.kind() == K::Interrupted;
}

// The error of an operation on a server that was closed.
Error closed_error() { return platform::os_error(K::BadHandle); }

// The longest flush() waits for the client's socket at a time before it
// steps again.
constexpr std::chrono::milliseconds kFlushWait{10};

std::chrono::steady_clock::time_point steady_now() { return std::chrono::steady_clock::now(); }

platform::OsStatus accept_from(platform::Socket& listener, platform::Socket* accepted,
                               platform::SocketAddress* peer) {
  return listener.accept(accepted, peer);
}

platform::OsStatus send_to(platform::Socket& client, const uint8_t* data, size_t size,
                           size_t* count) {
  return client.send(data, size, count);
}

}  // namespace

StreamServer::StreamServer(platform::Socket listener, platform::SocketAddress address,
                           uint64_t threshold, Hooks hooks, uint64_t scene_bound)
    : listener_(std::move(listener)),
      address_(address),
      hooks_(std::move(hooks)),
      backlog_(threshold, scene_bound) {
  // Calling an empty std::function throws, so every hook left empty gets the real operation. A
  // test can replace one hook and keep the others.
  if (!hooks_.clock) hooks_.clock = &steady_now;
  if (!hooks_.accept) hooks_.accept = &accept_from;
  if (!hooks_.send) hooks_.send = &send_to;
}

StreamServer::~StreamServer() = default;

Result<std::unique_ptr<StreamServer>> StreamServer::create(const platform::SocketAddress& address,
                                                           uint64_t threshold, Hooks hooks,
                                                           uint64_t scene_bound) {
  platform::Socket listener;
  if (platform::OsStatus listening = platform::Socket::listen(address, kListenBacklog, &listener);
      !listening.ok()) {
    return listening.error();
  }
  platform::SocketAddress bound = address;
  if (platform::OsStatus named = listener.local_address(&bound); !named.ok()) {
    return named.error();
  }
  if (!bound.is_loopback()) {
    TAMSIL_LOG(LogLevel_Warn, "Streaming on ", bound.to_string(),
               ", which is not a loopback address: any client that can reach it may connect "
               "and take the stream over");
  }
  // The constructor is private, which rules out std::make_unique here.
  return std::unique_ptr<StreamServer>(
      new StreamServer(std::move(listener), bound, threshold, std::move(hooks), scene_bound));
}

// Both sockets are closed before either result is examined, so a failing client close does not
// leave the listener open. closed_ is set first, so later writes, flushes and serves are refused
// even when close() returns an error.
Status StreamServer::close() {
  closed_ = true;
  const platform::OsStatus client = client_.close();
  const platform::OsStatus listener = listener_.close();
  if (!client.ok()) return client.error();
  if (!listener.ok()) return listener.error();
  return ok_status();
}

uint64_t StreamServer::unsent() const { return client_.is_open() ? backlog_.unsent(cursor_) : 0; }

bool StreamServer::client_no_delay() const {
  bool on = false;
  return client_.no_delay(&on).ok() && on;
}

Status StreamServer::do_write(std::span<const uint8_t> bytes) {
  if (closed_) return closed_error();
  const bool completed = backlog_.append(bytes);
  // Bytes of a record in progress wait until the record is whole.
  if (!bytes.empty() && !completed) return ok_status();
  return step();
}

Status StreamServer::do_serve() {
  if (closed_) return closed_error();
  return step();
}

Status StreamServer::step() {
  // The order matters. A client accepted here is sent its first bytes in the same step, lateness
  // is judged after the client had its chance to read, and the cut comes last so that a client
  // just dropped no longer holds records back.
  accept_waiting();
  send_pending();
  leave_behind_if_late();
  backlog_.cut(client_.is_open() ? &cursor_ : nullptr);
  return ok_status();
}

void StreamServer::accept_waiting() {
  // No wait at all: the kernel knows at once whether a connection is
  // waiting, and a timed poll of a few microseconds sleeps for the timer
  // slack (about 50 us) instead.
  bool ready = false;
  platform::OsStatus status =
      listener_.wait(platform::Readiness::Readable, std::chrono::nanoseconds(0), &ready);
  if (status.ok() && !ready) {
    accept_failure_ = platform::OsStatus();  // nothing waits: a later failure begins a new run
    return;
  }
  platform::Socket accepted;
  platform::SocketAddress peer = address_;
  // A failed wait() skips the accept and joins the handling below, so poll and accept failures
  // count as one kind of run.
  if (status.ok()) status = hooks_.accept(listener_, &accepted, &peer);
  // The connection may be gone again between the wait and the accept. This neither starts nor ends
  // a run of failures.
  if (not_now(status)) return;
  if (!status.ok()) {
    note_accept_failure(status);
    return;
  }
  accept_failure_ = platform::OsStatus();
  // Without the option records only arrive later, so the client is kept.
  if (platform::OsStatus fast = accepted.set_no_delay(true); !fast.ok()) {
    TAMSIL_LOG(LogLevel_Warn, "Streaming client from ", peer.to_string(),
               ": records may reach it late, since TCP_NODELAY could not be set: ",
               fast.error().message());
  }
  TAMSIL_LOG(LogLevel_Info, "Streaming client connected from ", peer.to_string(),
             client_.is_open() ? "; it replaces the current client" : "");
  client_ = std::move(accepted);  // closes the connection of the client it replaces
  // Cursor and count described the previous connection; the new client starts from the beginning.
  cursor_ = StreamBacklog::Cursor{};
  client_sent_ = 0;
  ++clients_accepted_;
}

// Counts every failure but logs only a change of kind or code. A hundred steps that fail with
// EMFILE add 100 to the count and one log line; a following ENFILE logs again.
void StreamServer::note_accept_failure(const platform::OsStatus& failure) {
  ++failed_accepts_;
  // Logged when the run of the same failure began.
  if (failure.kind() == accept_failure_.kind() && failure.code() == accept_failure_.code()) return;
  accept_failure_ = failure;
  TAMSIL_LOG(LogLevel_Warn, "Could not accept a streaming client on ", address_.to_string(), ": ",
             failure.error().message(), "; the recording goes on and the next step tries again");
}

// Ends when nothing is unsent, when the socket takes no more, or when drop_client() has closed
// client_, which the loop condition sees.
void StreamServer::send_pending() {
  while (client_.is_open()) {
    const std::span<const uint8_t> piece = backlog_.unsent_piece(cursor_);
    if (piece.empty()) return;
    size_t count = 0;
    const platform::OsStatus sent = hooks_.send(client_, piece.data(), piece.size(), &count);
    ++sends_;
    if (sent.ok()) {
      StreamBacklog::advance(cursor_, count);
      client_sent_ += count;
      // Also ends the loop when a send succeeds with a count of 0, which would otherwise spin.
      if (count < piece.size()) return;  // the socket is full
      continue;
    }
    if (not_now(sent)) return;
    if (client_gone(sent)) {
      drop_client(LogLevel_Info, sent.error().message());
    } else {
      drop_client(LogLevel_Warn, cat(sent.error().message(),
                                     "; the recording goes on, and the next client receives the "
                                     "stream as a client that connects late"));
    }
  }
}

void StreamServer::leave_behind_if_late() {
  if (!client_.is_open()) return;
  const uint64_t behind = backlog_.held_for(cursor_);
  // With the default threshold the limit is 536,870,912 + 4,194,304 = 541,065,216 bytes: a client
  // exactly that far behind stays, one byte more drops it.
  if (behind <= backlog_.threshold() + kBehindSlack) return;
  ++clients_left_behind_;
  drop_client(LogLevel_Warn,
              cat("it is ", behind, " bytes behind the writer, more than the ",
                  backlog_.threshold(), " bytes kept for a client and ", kBehindSlack,
                  " more; the bytes kept for it are freed, the recording goes on, and the next "
                  "client receives the stream as a client that connects late"));
}

void StreamServer::drop_client(LogLevel level, std::string_view reason) {
  // Logged before the reset below, since the line reads client_sent_ and cursor_.
  TAMSIL_LOG(level, "Streaming client dropped after ", client_sent_, " bytes, ",
             backlog_.unsent(cursor_), " bytes before it was up to date: ", reason);
  (void)client_.close();
  cursor_ = StreamBacklog::Cursor{};
  client_sent_ = 0;
}

Status StreamServer::do_flush() {
  if (closed_) return closed_error();
  // Taken before the first step, so the time spent in that step counts too.
  const auto deadline = hooks_.clock() + kFlushLimit;
  TAMSIL_TRY(step());
  while (client_.is_open() && backlog_.unsent(cursor_) > 0) {
    const auto now = hooks_.clock();
    if (now >= deadline) break;
    // The wait is the shorter of the time left and kFlushWait: with 4 ms left it lasts at most 4
    // ms, not 10. Its result is ignored because the next step() finds out by sending.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
    bool ready = false;
    (void)client_.wait(platform::Readiness::Writable,
                       std::min<std::chrono::nanoseconds>(left, kFlushWait), &ready);
    TAMSIL_TRY(step());
  }
  // unsent() is 0 once the client is lost, so the warning is kept for one that is still connected.
  if (const uint64_t waiting = unsent(); waiting > 0) {
    TAMSIL_LOG(LogLevel_Warn, "The streaming client reads slowly: ", waiting,
               " bytes are waiting for it after a flush of ", kFlushLimit.count(),
               " ms, and go out in order on later calls");
  }
  return ok_status();
}

}  // namespace tamsil
