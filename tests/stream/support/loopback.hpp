// Helpers of the TCP tests: bounded waiting, loopback ports, and a raw client
// that reads whatever a server sends. Everything runs in the test's thread on
// non-blocking sockets over 127.0.0.1 (or ::1).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "platform/socket.hpp"
#include "platform/socket_address.hpp"
#include "stream/byte_sink.hpp"
#include "stream/io/memory_sink.hpp"
#include "stream/transport/stream_mirror.hpp"

namespace tamsil::testing {

inline constexpr std::chrono::seconds kPatience{10};

// Calls `step` until it returns true, for at most `limit`; false on timeout.
inline bool eventually(const std::function<bool()>& step,
                       std::chrono::milliseconds limit = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (step()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// A loopback port on which nothing listens: one the OS handed out and that
// was released again.
inline platform::SocketAddress closed_port() {
  platform::Socket listener;
  EXPECT_TRUE(
      platform::Socket::listen(platform::SocketAddress::ipv4_loopback(0), 1, &listener).ok());
  platform::SocketAddress address = platform::SocketAddress::ipv4_loopback(0);
  EXPECT_TRUE(listener.local_address(&address).ok());
  return address;
}

// A client that connects to `address` and collects what arrives, one
// non-blocking read per poll().
class RawReader {
 public:
  // `receive_buffer` > 0 sets SO_RCVBUF before connecting, so that a reader
  // that does not poll stalls the sender soon.
  explicit RawReader(const platform::SocketAddress& address, int receive_buffer = 0) {
    EXPECT_TRUE(platform::Socket::open(address, &socket_).ok());
    if (receive_buffer > 0) {
      EXPECT_TRUE(socket_.set_receive_buffer(receive_buffer).ok());
    }
    bool pending = false;
    EXPECT_TRUE(socket_.start_connect(address, &pending).ok());
  }

  // Reads once; false when the connection is closed (EOF or an error).
  bool poll() {
    if (closed_) return false;
    uint8_t chunk[65536];
    size_t count = 0;
    const platform::OsStatus code = socket_.receive(chunk, sizeof chunk, &count);
    if (code.kind() == OsErrorKind::WouldBlock || code.kind() == OsErrorKind::Interrupted ||
        code.kind() == OsErrorKind::NotConnected) {
      return true;
    }
    if (!code.ok() || count == 0) {
      closed_ = true;
      error_ = code;
      return false;
    }
    bytes_.insert(bytes_.end(), chunk, chunk + count);
    return true;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  bool closed() const { return closed_; }
  const platform::OsStatus& error() const { return error_; }
  platform::Socket& socket() { return socket_; }

 private:
  platform::Socket socket_;
  std::vector<uint8_t> bytes_;
  bool closed_ = false;
  platform::OsStatus error_;
};

// Writes `bytes` into `sink` cut exactly where a writer's calls were cut
// (`sizes`, as a MemorySink noted them), from call `first` to call `last`.
inline void write_calls(ByteSink& sink, std::span<const uint8_t> bytes,
                        const std::vector<size_t>& sizes, size_t first = 0,
                        size_t last = SIZE_MAX) {
  size_t offset = 0;
  for (size_t i = 0; i < sizes.size() && i < last; ++i) {
    if (i >= first) {
      ASSERT_TRUE(sink.write(bytes.subspan(offset, sizes[i])).ok()) << "call " << i;
    }
    offset += sizes[i];
  }
}

// The index of the write call that starts at byte `offset`.
inline size_t call_at(const std::vector<size_t>& sizes, size_t offset) {
  size_t start = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (start == offset) return i;
    start += sizes[i];
  }
  EXPECT_EQ(start, offset) << "no write call starts there";
  return sizes.size();
}

// A mirror output whose state outlives it, so that a test can look at a
// mirror after its owner closed and dropped it. `file` is what a file would
// hold. The write calls listed in `failures` (counting from 0) fail with
// NoSpace after letting `partial` of their bytes through; a write at an offset
// beyond the end of `file` (which would leave a hole) is counted in `holes`.
class SharedMirror final : public MirrorOutput {
 public:
  struct State {
    std::vector<uint8_t> file;
    std::set<size_t> failures;
    size_t partial = 0;
    size_t writes = 0;
    size_t holes = 0;
    bool closed = false;
  };

  explicit SharedMirror(std::shared_ptr<State> state) : state_(std::move(state)) {}

  Status write_at(uint64_t offset, std::span<const uint8_t> bytes) override {
    if (offset > state_->file.size()) ++state_->holes;
    const bool fails = state_->failures.count(state_->writes++) > 0;
    const size_t through = fails ? std::min(state_->partial, bytes.size()) : bytes.size();
    const size_t end = static_cast<size_t>(offset) + through;
    if (state_->file.size() < end) state_->file.resize(end);
    std::copy(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(through),
              state_->file.begin() + static_cast<ptrdiff_t>(offset));
    if (fails) return platform::os_error(OsErrorKind::NoSpace);
    return ok_status();
  }
  Status close() override {
    state_->closed = true;
    return ok_status();
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tamsil::testing
