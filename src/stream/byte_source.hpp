// ByteSource: what the record readers read from (a buffered file, a network
// receive buffer, bytes in memory).
//
// read_exact() fills the whole buffer or fails; when the source holds fewer
// bytes than asked the failure is the unexpected end of data (the readers put
// the "I/O error" marker in front); after a failed read the position is
// unspecified until the next successful seek. position() is the offset of the next byte
// to be read, seek() moves it: a seek beyond the end of the bytes the source
// holds fails as an unexpected end too, and leaves the position unchanged.
// skip() is a seek relative to the position, so a skip past the end fails
// like a short read. holds(end) succeeds when the source holds every byte
// before offset `end`, and fails as an unexpected end when it does not,
// without moving the position: readers ask it before they make room for
// bytes whose length the stream claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/result.hpp"

namespace tamsil {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual Status read_exact(uint8_t* out, size_t size) = 0;
  virtual uint64_t position() const = 0;
  virtual Status seek(uint64_t position) = 0;

  // Moves the position forward by `count` bytes.
  Status skip(uint64_t count);
  // By default a seek to `end` and back.
  virtual Status holds(uint64_t end);
};

// A ByteSource over bytes that the caller keeps alive. A read past the end
// reads nothing.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  Status read_exact(uint8_t* out, size_t size) override;
  uint64_t position() const override { return position_; }
  Status seek(uint64_t position) override;
  Status holds(uint64_t end) override;

 private:
  std::span<const uint8_t> bytes_;
  uint64_t position_ = 0;
};

}  // namespace tamsil
