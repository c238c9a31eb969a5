// File: an owned POSIX file descriptor with the few operations the stream
// library needs, each reporting 0 or the errno value of its failure.
//
// This layer sits below every other one and knows nothing of the library's
// error values: callers turn the codes into errors. A File is movable, not
// copyable; destroying an open File closes it and drops any close error (call
// close() to see it). Writes retry after EINTR and continue after short writes,
// so write_all either writes every byte or reports why it stopped. Reads retry
// after EINTR and report the end of the file as a read of 0 bytes.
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

  // Opens `path` read-only. Only a regular file is accepted: a directory is
  // EISDIR, any other kind (a FIFO, a device, a socket) EINVAL. Opening never
  // blocks, not even on a FIFO without a writer.
  static int open_for_reading(std::string_view path, File* out);

  // Reads at most `size` bytes at the current position into `data` and sets
  // `*count` to the number read: 0 means the end of the file (or size 0).
  int read_some(uint8_t* data, size_t size, size_t* count);

  // Sets the position to `offset` bytes from the start. An offset beyond the
  // end is accepted, as by lseek: callers that must not pass the end compare
  // with size() first.
  int seek(uint64_t offset);

  // The file's current size in bytes.
  int size(uint64_t* out) const;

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
