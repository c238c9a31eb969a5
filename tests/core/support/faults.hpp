// Fault injection for the writer and the reader, in the manner of a storage
// library's own test fixtures:
//  - FaultySink: a ByteSink that fails at its write call number N (counting
//    from 0), by returning a full-disk error or by throwing, optionally after
//    letting the first bytes of that write through as a full device does;
//  - damaged(): a copy of a recording with one byte flipped, one byte
//    dropped, or the tail cut off at a chosen offset, and a source over it;
//  - frames_of(): where each record of a well-formed recording lies, so that
//    a test knows which records a damage touches.
// Every fixture keeps what it saw in a plain struct the test owns, so that it
// can be read after the writer (which owns its sink) is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "stream/byte_sink.hpp"
#include "stream/byte_source.hpp"

namespace tamsil::testing {

struct FaultPlan {
  enum class Mode { Fail, Throw };

  size_t fail_at = std::numeric_limits<size_t>::max();  // the write call that fails
  Mode mode = Mode::Fail;
  size_t partial = 0;  // bytes of the failing write that still reach the device
};

// What reached the device behind a FaultySink.
struct FaultLog {
  std::vector<uint8_t> bytes;
  std::vector<size_t> write_sizes;  // of every write call, the failing one included
  bool failed = false;
};

class FaultySink final : public ByteSink {
 public:
  FaultySink(FaultPlan plan, FaultLog& log) : plan_(plan), log_(log) {}

 protected:
  Status do_write(std::span<const uint8_t> bytes) override;
  Status do_flush() override { return ok_status(); }

 private:
  FaultPlan plan_;
  FaultLog& log_;
};

inline std::unique_ptr<ByteSink> faulty_sink(FaultPlan plan, FaultLog& log) {
  return std::make_unique<FaultySink>(plan, log);
}

// The exception a FaultySink throws.
struct SinkThrew : std::exception {
  const char* what() const noexcept override { return "the sink threw"; }
};

struct ByteDamage {
  enum class Kind { Flip, Drop, Truncate };

  Kind kind = Kind::Flip;
  size_t offset = 0;    // the byte flipped or dropped, or where the cut is
  uint8_t mask = 0xFF;  // what a flip XORs into its byte

  std::string describe() const;
};

// `bytes` with `damage` done to them.
std::vector<uint8_t> damaged(std::vector<uint8_t> bytes, const ByteDamage& damage);

// A source over a damaged copy of `bytes`.
std::unique_ptr<ByteSource> damaged_source(const std::vector<uint8_t>& bytes,
                                           const ByteDamage& damage);

// One record of a well-formed recording: its header's offset and one past its
// body, and the bytes of its body that frame it (its own 5 header bytes and
// the lengths in its fixed header), which a reader cannot pass over when
// they are damaged.
struct Frame {
  uint8_t kind = 0;
  size_t start = 0;
  size_t end = 0;
  std::vector<size_t> framing;  // offsets
  bool frames(size_t offset) const;
  bool holds(size_t offset) const { return offset >= start && offset < end; }
};

// The records of `bytes` after its 16 header bytes; a malformed recording
// fails the test.
std::vector<Frame> frames_of(const std::vector<uint8_t>& bytes);

// The end of the last record that lies wholly within the first `length`
// bytes (16 when none does).
size_t complete_prefix(const std::vector<Frame>& frames, size_t length);

}  // namespace tamsil::testing
