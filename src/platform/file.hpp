// File: an owned POSIX file descriptor with the few operations the stream
// library needs, each reporting 0 or the errno value of its failure.
//
// This layer sits below every other one and knows nothing of the library's
// error values: callers turn the codes into errors. A File is movable, not
// copyable; destroying an open File closes it and drops any close error (call
// close() to see it). Writes retry after EINTR and continue after short writes,
// so write_all either writes every byte or reports why it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tamsil::platform {

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens `path` for writing, creating it when absent (mode 0666 before the
  // umask) and truncating it otherwise. A path holding a NUL byte is EINVAL.
  static int open_for_writing(std::string_view path, File* out);

  // Writes all `size` bytes at the current position. A write that makes no
  // progress is EIO. On failure some of the bytes may have been written.
  int write_all(const uint8_t* data, size_t size);

  // Releases the descriptor (also when close reports an error); 0 when the
  // file was not open.
  int close();

  bool is_open() const { return fd_ >= 0; }

 private:
  explicit File(int fd) : fd_(fd) {}

  int fd_ = -1;
};

}  // namespace tamsil::platform
