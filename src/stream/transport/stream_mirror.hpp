// StreamMirror: keeps a copy of a growing stream (the bytes a network replay
// has received) in a MirrorOutput, a file in practice, without a hole.
//
// follow() is called at every receive step with every byte received so far.
// It writes the bytes the output does not have yet, once at least kBatch of
// them wait (so the file lags behind the stream by less than 8192 bytes and
// is not written for every small step); close() writes the rest and closes
// the output.
//
// A write that fails may have let part of its bytes through. The mirror
// counts only what writes confirmed and writes again from there (at the
// same offset) at the next step, so the output never has a hole and, once
// writes succeed again, holds exactly the stream. While writes fail, every
// step tries again, whatever the batch. The first failure of a run is
// returned (as "I/O error" with the output's failure as cause) and logged at
// Warn; the failures that follow it are not returned, so that the stream goes
// on being read while the mirror cannot keep up, and the end of the run is
// logged at Info.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/file.hpp"

namespace tamsil {

// Where a mirror's bytes go.
class MirrorOutput {
 public:
  virtual ~MirrorOutput() = default;
  // Writes `bytes` at `offset` bytes from the start; `offset` is never beyond
  // the end of what earlier writes wrote. On failure some of the bytes may
  // have been written.
  virtual Status write_at(uint64_t offset, std::span<const uint8_t> bytes) = 0;
  // Releases the destination; nothing is written after it.
  virtual Status close() = 0;
};

// A MirrorOutput over a file opened for writing (created or truncated).
class FileMirrorOutput final : public MirrorOutput {
 public:
  // The OS error when the file cannot be opened.
  static Result<std::unique_ptr<FileMirrorOutput>> create(std::string_view path);

  Status write_at(uint64_t offset, std::span<const uint8_t> bytes) override;
  Status close() override;

 private:
  explicit FileMirrorOutput(platform::File file) : file_(std::move(file)) {}

  platform::File file_;
  uint64_t position_ = 0;
  bool position_known_ = true;
};

class StreamMirror {
 public:
  static constexpr size_t kBatch = 8192;

  // `name` says whose stream it is, in log lines.
  StreamMirror(std::unique_ptr<MirrorOutput> output, std::string name);

  // Writes what `stream` holds beyond the output's bytes (see above).
  Status follow(std::span<const uint8_t> stream);
  // Writes the rest of `stream` and closes the output, with the first
  // failure of the two; each is also logged at Warn (a failed write with the
  // number of bytes the output lacks).
  Status close(std::span<const uint8_t> stream);

  // Bytes the output has, as confirmed by its writes.
  uint64_t written() const { return written_; }
  bool failing() const { return failing_; }

 private:
  Status write_rest(std::span<const uint8_t> stream);

  std::unique_ptr<MirrorOutput> output_;
  std::string name_;
  uint64_t written_ = 0;
  bool failing_ = false;
};

}  // namespace tamsil
