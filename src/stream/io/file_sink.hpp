// FileSink: a ByteSink over a file opened for writing (created or truncated),
// behind a buffer of 8192 bytes.
//
// Small writes gather in the buffer; the buffer goes to the file when the next
// write does not fit, on flush() and on close(). A write of 8192 bytes or more
// goes straight to the file after the buffer. Errors are the OS errors of the
// file. Destroying an open sink flushes and closes it, dropping any error: call
// close() to learn whether the last bytes reached the file.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/file.hpp"
#include "stream/byte_sink.hpp"

namespace tamsil {

class FileSink final : public ByteSink {
 public:
  static constexpr size_t kBufferSize = 8192;

  // Opens `path` for writing; the OS error when it cannot.
  static Result<std::unique_ptr<FileSink>> create(std::string_view path);

  ~FileSink() override;

  // Flushes the buffer (unless the sink is broken) and closes the file; the
  // first error of the two. Later writes and flushes fail.
  Status close() override;

 protected:
  Status do_write(std::span<const uint8_t> bytes) override;
  Status do_flush() override;

 private:
  explicit FileSink(platform::File file) : file_(std::move(file)) {}
  Status write_to_file(const uint8_t* data, size_t size);

  platform::File file_;
  std::array<uint8_t, kBufferSize> buffer_;
  size_t buffered_ = 0;
};

}  // namespace tamsil
