// MemoryReceiver: a Receiver fed by the caller, for tests of network replays.
//
// deliver() queues bytes; each receive() step moves the oldest queued delivery
// (possibly empty) into the buffer and counts one step; with nothing queued a
// step counts nothing. fail_next_receive() makes the next step fail with an OS
// error (ECONNRESET) without receiving anything.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "stream/transport/receiver.hpp"

namespace tamsil {

class MemoryReceiver final : public Receiver {
 public:
  void deliver(std::span<const uint8_t> bytes) {
    pending_.emplace_back(bytes.begin(), bytes.end());
  }
  void fail_next_receive() { fail_next_ = true; }

  Result<uint64_t> receive() override;
  const ReceiveBuffer& buffer() const override { return buffer_; }
  uint64_t receives() const { return receives_; }

 private:
  ReceiveBuffer buffer_;
  std::deque<std::vector<uint8_t>> pending_;
  uint64_t receives_ = 0;
  bool fail_next_ = false;
};

}  // namespace tamsil
