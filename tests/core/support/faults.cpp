/*
 * Makes storage faults that repeat exactly and works out which records they touch. The sink logs
 * each write before it decides whether to fail it, so the log also covers the failing call. On the
 * reading side, damaged() alters a copy of the bytes and damaged_source() serves that copy through
 * a source that owns it. frames_of() walks the intact bytes and notes record bounds and framing
 * offsets, from which complete_prefix() tells how much survives a cut.
 */
#include "core/support/faults.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os_status.hpp"
#include "stream/endian.hpp"

namespace tamsil::testing {

Status FaultySink::do_write(std::span<const uint8_t> bytes) {
  log_.write_sizes.push_back(bytes.size());
  // The size is already logged, so size() - 1 is this call's number from 0. Only that one call
  // fails; later ones go through again.
  if (log_.write_sizes.size() - 1 != plan_.fail_at) {
    log_.bytes.insert(log_.bytes.end(), bytes.begin(), bytes.end());
    return ok_status();
  }
  log_.failed = true;
  // Capped at the write's own size: a partial of 10 on a write of 4 bytes lets all 4 through.
  const size_t through = std::min(plan_.partial, bytes.size());
  log_.bytes.insert(log_.bytes.end(), bytes.begin(),
                    bytes.begin() + static_cast<ptrdiff_t>(through));
  if (plan_.mode == FaultPlan::Mode::Throw) throw SinkThrew();
  return platform::os_error(OsErrorKind::NoSpace);
}

std::string ByteDamage::describe() const {
  switch (kind) {
    case Kind::Flip:
      return "byte " + std::to_string(offset) + " flipped by " + std::to_string(mask);
    case Kind::Drop:
      return "byte " + std::to_string(offset) + " dropped";
    case Kind::Truncate:
      return "cut after " + std::to_string(offset) + " bytes";
  }
  return "?";
}

std::vector<uint8_t> damaged(std::vector<uint8_t> bytes, const ByteDamage& damage) {
  EXPECT_LE(damage.offset, bytes.size());
  // The expectation above does not stop the function, so the offset is clamped too. An offset
  // equal to the size is allowed: flip and drop then change nothing, and a cut keeps everything.
  const size_t at = std::min(damage.offset, bytes.size());
  switch (damage.kind) {
    case ByteDamage::Kind::Flip:
      if (at < bytes.size()) bytes[at] ^= damage.mask;
      break;
    case ByteDamage::Kind::Drop:
      if (at < bytes.size()) bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(at));
      break;
    case ByteDamage::Kind::Truncate:
      bytes.resize(at);
      break;
  }
  return bytes;
}

namespace {

// A MemorySource that owns its bytes.
class OwningSource final : public ByteSource {
 public:
  explicit OwningSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), memory_(bytes_) {}
  Status read_exact(uint8_t* out, size_t size) override { return memory_.read_exact(out, size); }
  uint64_t position() const override { return memory_.position(); }
  Status seek(uint64_t position) override { return memory_.seek(position); }

 private:
  // Must stay declared before memory_, which is built from it; members are initialized in
  // declaration order.
  std::vector<uint8_t> bytes_;
  MemorySource memory_;
};

// The offsets, counted from the body, of the lengths in each kind's fixed
// header that say where its stored parts end.
std::vector<size_t> length_fields(uint8_t kind) {
  switch (kind) {
    case 1:  // array: compressed times and data lengths
      return {28, 32};
    case 2:  // descriptors: compressed length
      return {4};
    case 3:  // payload: stored length
      return {4};
    case 4:  // block: compressed keys, times and data lengths
      return {24, 28, 32};
    default:
      return {};
  }
}

}  // namespace

std::unique_ptr<ByteSource> damaged_source(const std::vector<uint8_t>& bytes,
                                           const ByteDamage& damage) {
  return std::make_unique<OwningSource>(damaged(bytes, damage));
}

bool Frame::frames(size_t offset) const {
  return std::find(framing.begin(), framing.end(), offset) != framing.end();
}

std::vector<Frame> frames_of(const std::vector<uint8_t>& bytes) {
  std::vector<Frame> frames;
  size_t at = 16;
  while (at < bytes.size()) {
    EXPECT_LE(at + 5, bytes.size()) << "record header cut short at " << at;
    if (at + 5 > bytes.size()) break;
    Frame frame;
    frame.kind = bytes[at];
    frame.start = at;
    // A record is a kind byte, a 4-byte little-endian body length and the body. With a length of
    // 10, a record at 16 ends at 16 + 5 + 10 = 31.
    frame.end = at + 5 + load_le<uint32_t>(bytes.data() + at + 1);
    EXPECT_LE(frame.end, bytes.size()) << "record body cut short at " << at;
    for (size_t i = 0; i < 5; ++i) frame.framing.push_back(at + i);
    for (size_t field : length_fields(frame.kind)) {
      // Field offsets count from the body, hence the 5. For kind 1 at 16, field 28 covers offsets
      // 49 to 52.
      for (size_t i = 0; i < 4; ++i) frame.framing.push_back(at + 5 + field + i);
    }
    frames.push_back(frame);
    at = frame.end;
  }
  return frames;
}

size_t complete_prefix(const std::vector<Frame>& frames, size_t length) {
  size_t end = 16;
  for (const Frame& frame : frames) {
    // Relies on the frames being in file order. With ends at 31 and 60, a length of 45 gives 31.
    if (frame.end > length) break;
    end = frame.end;
  }
  return end;
}

}  // namespace tamsil::testing
