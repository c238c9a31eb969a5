#include "stream/stream_server.hpp"

#include <algorithm>
#include <array>
#include <cerrno>

#include "common/log.hpp"

namespace tamsil {

namespace {

// Send failures that mean the client went away: it is dropped, the writer
// goes on.
constexpr std::array kClientGone = {ECONNRESET, ECONNABORTED, EPIPE,
                                    ETIMEDOUT,  EHOSTUNREACH, ENETUNREACH};

// Accept failures that mean "no new client now": nothing waits, the call was
// interrupted, the connection was aborted before it was accepted, or one of
// the network errors that Linux passes on from a pending connection through
// accept (see accept(2)), which are to be treated like EAGAIN.
constexpr std::array kNoNewClient = {EAGAIN,       EINTR,       ECONNABORTED, ENETDOWN,
                                     EPROTO,       ENOPROTOOPT, EHOSTDOWN,    ENONET,
                                     EHOSTUNREACH, EOPNOTSUPP,  ENETUNREACH};

template <size_t N>
bool is_one_of(int code, const std::array<int, N>& codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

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
  if (int code = platform::Socket::listen(address, kListenBacklog, &listener); code != 0) {
    return Error::os(code);
  }
  platform::SocketAddress bound = address;
  if (int code = listener.local_address(&bound); code != 0) return Error::os(code);
  if (!bound.is_loopback()) {
    TAMSIL_LOG(LogLevel_Warn, "Streaming on ", bound.to_string(),
               ", which is not a loopback address: any client that can reach it may connect "
               "and take the stream over");
  }
  return std::unique_ptr<StreamServer>(new StreamServer(std::move(listener), bound, threshold));
}

Status StreamServer::close() {
  closed_ = true;
  const int client = client_.close();
  const int listener = listener_.close();
  if (client != 0) return Error::os(client);
  if (listener != 0) return Error::os(listener);
  return ok_status();
}

Status StreamServer::do_write(std::span<const uint8_t> bytes) {
  if (closed_) return Error::os(EBADF);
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
  if (int code = listener_.wait(platform::Readiness::Readable, std::chrono::nanoseconds(0), &ready);
      code != 0) {
    return Error::os(code);
  }
  if (!ready) return ok_status();
  platform::Socket accepted;
  platform::SocketAddress peer = address_;
  if (int code = listener_.accept(&accepted, &peer); code != 0) {
    if (is_one_of(code, kNoNewClient)) return ok_status();
    return Error::os(code);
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
  const int code = client_.send(bytes.data() + sent_, bytes.size() - sent_, &count);
  if (code == 0) {
    sent_ += count;
    bytes_sent_ += count;
    return ok_status();
  }
  if (code == EAGAIN || code == EINTR) return ok_status();
  drop_client(code);
  if (is_one_of(code, kClientGone)) return ok_status();
  return Error::os(code);
}

void StreamServer::drop_client(int code) {
  TAMSIL_LOG(LogLevel_Info, "Streaming client dropped after ", sent_, " of ", backlog_.size(),
             " bytes: ", Error::os(code).message());
  client_.close();
  sent_ = 0;
}

Status StreamServer::do_flush() {
  if (closed_) return Error::os(EBADF);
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
