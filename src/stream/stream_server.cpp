#include "stream/stream_server.hpp"

#include <algorithm>
#include <array>

#include "common/log.hpp"

namespace tamsil {

namespace {

using K = OsErrorKind;

// Send failures that mean the client went away: it is dropped, the writer
// goes on.
constexpr std::array kClientGone = {K::Reset,    K::Aborted,         K::Closed,
                                    K::TimedOut, K::HostUnreachable, K::NetworkUnreachable};

// Accept failures that mean "no new client now": nothing waits, the call was
// interrupted, the connection was aborted before it was accepted, or one of
// the network errors that the OS passes on from a pending connection through
// accept (Linux does, see accept(2)), which are to be treated like
// would-block.
constexpr std::array kNoNewClient = {K::WouldBlock,      K::Interrupted,       K::Aborted,
                                     K::NetworkDown,     K::ProtocolFailure,   K::HostDown,
                                     K::HostUnreachable, K::NetworkUnreachable};

template <size_t N>
bool is_one_of(const platform::OsStatus& status, const std::array<OsErrorKind, N>& kinds) {
  return std::find(kinds.begin(), kinds.end(), status.kind()) != kinds.end();
}

// The error of an operation on a server that was closed.
Error closed_error() { return platform::os_error(OsErrorKind::BadHandle); }

// How long flush() lets a stalled client take before it tries again.
constexpr std::chrono::milliseconds kFlushWait{1};

}  // namespace

StreamServer::StreamServer(platform::Socket listener, platform::SocketAddress address,
                           uint64_t threshold)
    : listener_(std::move(listener)), address_(address), backlog_(threshold) {}

StreamServer::~StreamServer() = default;

Result<std::unique_ptr<StreamServer>> StreamServer::create(const platform::SocketAddress& address,
                                                           uint64_t threshold) {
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
  return std::unique_ptr<StreamServer>(new StreamServer(std::move(listener), bound, threshold));
}

Status StreamServer::close() {
  closed_ = true;
  const platform::OsStatus client = client_.close();
  const platform::OsStatus listener = listener_.close();
  if (!client.ok()) return client.error();
  if (!listener.ok()) return listener.error();
  return ok_status();
}

Status StreamServer::do_write(std::span<const uint8_t> bytes) {
  if (closed_) return closed_error();
  backlog_.append(bytes);
  TAMSIL_TRY(accept_waiting());
  if (client_.is_open()) TAMSIL_TRY(send_once());
  sent_ = backlog_.trim(client_.is_open() ? std::optional<size_t>(sent_) : std::nullopt);
  return ok_status();
}

Status StreamServer::accept_waiting() {
  // No wait at all: the kernel knows at once whether a connection is
  // waiting, and a timed poll of a few microseconds sleeps for the timer
  // slack (about 50 us) instead.
  bool ready = false;
  if (platform::OsStatus waited =
          listener_.wait(platform::Readiness::Readable, std::chrono::nanoseconds(0), &ready);
      !waited.ok()) {
    return waited.error();
  }
  if (!ready) return ok_status();
  platform::Socket accepted;
  platform::SocketAddress peer = address_;
  if (platform::OsStatus taken = listener_.accept(&accepted, &peer); !taken.ok()) {
    if (is_one_of(taken, kNoNewClient)) return ok_status();
    return taken.error();
  }
  TAMSIL_LOG(LogLevel_Info, "Streaming client connected from ", peer.to_string(),
             client_.is_open() ? "; it replaces the current client" : "");
  client_ = std::move(accepted);  // closes the connection of the client it replaces
  sent_ = 0;
  ++clients_accepted_;
  return ok_status();
}

Status StreamServer::send_once() {
  const std::span<const uint8_t> bytes = backlog_.bytes();
  if (sent_ >= bytes.size()) return ok_status();
  size_t count = 0;
  const platform::OsStatus sent = client_.send(bytes.data() + sent_, bytes.size() - sent_, &count);
  if (sent.ok()) {
    sent_ += count;
    bytes_sent_ += count;
    return ok_status();
  }
  if (sent.kind() == K::WouldBlock || sent.kind() == K::Interrupted) return ok_status();
  drop_client(sent);
  if (is_one_of(sent, kClientGone)) return ok_status();
  return sent.error();
}

void StreamServer::drop_client(const platform::OsStatus& failure) {
  TAMSIL_LOG(LogLevel_Info, "Streaming client dropped after ", sent_, " of ", backlog_.size(),
             " bytes: ", failure.error().message());
  (void)client_.close();  // the failure that dropped it is the one to report
  sent_ = 0;
}

Status StreamServer::do_flush() {
  if (closed_) return closed_error();
  TAMSIL_TRY(do_write({}));
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_progress = Clock::now();
  while (client_.is_open() && sent_ < backlog_.size()) {
    const uint64_t before = bytes_sent_;
    const uint64_t clients_before = clients_accepted_;
    TAMSIL_TRY(do_write({}));
    const Clock::time_point now = Clock::now();
    if (bytes_sent_ != before || clients_accepted_ != clients_before) {
      last_progress = now;
      continue;
    }
    if (std::chrono::duration_cast<std::chrono::milliseconds>(now - last_progress) >
        kFlushPatience) {
      break;
    }
    // Let a stalled client drain its window instead of spinning.
    bool ready = false;
    if (client_.is_open()) (void)client_.wait(platform::Readiness::Writable, kFlushWait, &ready);
  }
  if (client_.is_open() && sent_ < backlog_.size()) {
    TAMSIL_LOG(LogLevel_Warn, "Flush gave up after ", kFlushPatience.count(),
               " ms without progress: the streaming client has not received the last ",
               backlog_.size() - sent_, " bytes");
  }
  return ok_status();
}

}  // namespace tamsil
