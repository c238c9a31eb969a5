// File: an owned OS file handle with the few operations the stream library
// needs, each reporting its outcome as an OsStatus.
//
// Paths are UTF-8. Files are always binary: the bytes written are the bytes
// on disk, on every OS. A File is movable, not copyable; destroying an open
// File closes it and drops any close error (call close() to see it). Writes
// continue after interruptions and short writes, so write_all either writes
// every byte or reports why it stopped. Reads report the end of the file as a
// read of 0 bytes. An operation on a File that is not open is BadHandle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/os_status.hpp"

namespace tamsil::platform {

class File {
 public:
  File() = default;
  ~File() { (void)close(); }
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      (void)close();
      handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens `path` for writing, creating it when absent (readable and writable
  // by everyone the OS's defaults allow) and truncating it otherwise. A path
  // holding a NUL byte is InvalidArgument; a folder is IsADirectory; a FIFO
  // (a Windows pipe) is InvalidArgument, as for reading. A device such as
  // the null device is accepted. Opening never blocks, not even on a FIFO
  // without a reader.
  static OsStatus open_for_writing(std::string_view path, File* out);

  // Opens `path` read-only. Only a regular file is accepted: a folder is
  // IsADirectory, any other kind (a FIFO, a device, a socket)
  // InvalidArgument. Opening never blocks, not even on a FIFO without a
  // writer.
  static OsStatus open_for_reading(std::string_view path, File* out);

  // Reads at most `size` bytes at the current position into `data` and sets
  // `*count` to the number read: 0 means the end of the file (or size 0).
  OsStatus read_some(uint8_t* data, size_t size, size_t* count);

  // Sets the position to `offset` bytes from the start. An offset beyond the
  // end is accepted: callers that must not pass the end compare with size()
  // first.
  OsStatus seek(uint64_t offset);

  // The file's current size in bytes.
  OsStatus size(uint64_t* out) const;

  // Writes all `size` bytes at the current position. A write that makes no
  // progress is IoFailure. On failure some of the bytes may have been written.
  OsStatus write_all(const uint8_t* data, size_t size);

  // Releases the handle (also when closing reports an error); success when
  // the file was not open.
  OsStatus close();

  bool is_open() const { return handle_ != kNoHandle; }

 private:
  // A POSIX file descriptor or a Windows HANDLE; both have -1 for "none"
  // (INVALID_HANDLE_VALUE on Windows).
  using Handle = intptr_t;
  static constexpr Handle kNoHandle = -1;

  explicit File(Handle handle) : handle_(handle) {}

  Handle handle_ = kNoHandle;
};

}  // namespace tamsil::platform
