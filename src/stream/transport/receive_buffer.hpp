// ReceiveBuffer: every byte a network replay has received, in arrival order.
// It only grows and is never compacted, so every offset that a replay indexed
// stays valid for its later loads.
//
// ReceiveBufferSource reads a ReceiveBuffer through a read position of its
// own. It sees the bytes appended after it was made; asking for more bytes than
// have been received, or seeking beyond them, fails as an unexpected end, the
// mark by which a network replay knows that a record has not fully arrived.
// The source borrows the buffer, which must outlive it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stream/byte_source.hpp"

namespace tamsil {

class ReceiveBuffer {
 public:
  void append(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  std::span<const uint8_t> bytes() const { return bytes_; }
  uint64_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

class ReceiveBufferSource final : public ByteSource {
 public:
  explicit ReceiveBufferSource(const ReceiveBuffer& buffer) : buffer_(buffer) {}

  Status read_exact(uint8_t* out, size_t size) override;
  uint64_t position() const override { return position_; }
  Status seek(uint64_t position) override;
  Status holds(uint64_t end) override;

 private:
  const ReceiveBuffer& buffer_;
  uint64_t position_ = 0;
};

}  // namespace tamsil
