// FileSource: a ByteSource over a recording file opened read-only, behind a
// read buffer of 8192 bytes.
//
// The position is the file offset of the next byte not yet consumed: the OS
// offset minus the bytes still waiting in the buffer. A seek to a byte the
// buffer holds only moves within it; any other seek checks the file's size
// (seeking beyond the end fails as an unexpected end, like a short read; the
// size is asked again, here and by holds(), only beyond the largest size seen
// so far),
// repositions the file and drops the buffer; the first refill after a jump
// (a seek backwards, or further ahead than a buffer) reads only what is
// asked for (at least 1 KiB), since what follows a jump is usually a query's
// single read, while after a short seek ahead the file is walked on. Reads of 8192 bytes or more go straight into
// the caller's memory. Failures of the file itself are its OS
// errors. Only regular files are opened: a directory or a FIFO is refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/file.hpp"
#include "stream/byte_source.hpp"

namespace tamsil {

class FileSource final : public ByteSource {
 public:
  static constexpr size_t kBufferSize = 8192;
  // What the first refill after a seek beyond the buffer reads at least.
  static constexpr size_t kRefillAfterSeek = 1024;

  // Opens `path` for reading; the OS error when it cannot (EISDIR for a
  // directory, EINVAL for another file that is not a regular one).
  static Result<std::unique_ptr<FileSource>> open(std::string_view path);

  Status read_exact(uint8_t* out, size_t size) override;
  uint64_t position() const override { return file_offset_ - (end_ - begin_); }
  Status seek(uint64_t position) override;
  // Asks for the file's current size unless the bytes read so far reach `end`.
  Status holds(uint64_t end) override;

 private:
  explicit FileSource(platform::File file) : file_(std::move(file)) {}

  // Reads once into the empty buffer (at least `wanted` bytes' worth of room);
  // false at the end of the file.
  Result<bool> refill(size_t wanted);

  platform::File file_;
  std::array<uint8_t, kBufferSize> buffer_;
  size_t begin_ = 0;          // the next unread byte of the buffer
  size_t end_ = 0;            // one past the last buffered byte
  uint64_t file_offset_ = 0;  // the OS offset: right after the buffered bytes
  // The largest size the file was found to have: a seek up to it needs no
  // size check (a recording does not shrink while it is read).
  uint64_t known_size_ = 0;
  // Whether the position jumped since the last refill (see above).
  bool jumped_ = false;
};

}  // namespace tamsil
