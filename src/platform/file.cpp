/*
 * Wraps a POSIX file descriptor in a move-only owner that reports failures as errno values, with 0
 * for success. Opening fills the caller's object only after every step has succeeded. Reading,
 * writing and seeking share the descriptor's single file position, so their order matters. A
 * closed or moved-from object holds -1, which input and output calls answer with EBADF.
 */
#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace tamsil::platform {

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the object's own file.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int File::open_for_writing(std::string_view path, File* out) {
  // c_str() ends at the first null byte, so "a\0b" would otherwise open "a".
  if (path.find('\0') != std::string_view::npos) return EINVAL;
  const std::string terminated(path);
  int fd;
  do {
    fd = ::open(terminated.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  *out = File(fd);
  return 0;
}

int File::open_for_reading(std::string_view path, File* out) {
  if (path.find('\0') != std::string_view::npos) return EINVAL;
  const std::string terminated(path);
  int fd;
  // O_NONBLOCK keeps open() from waiting for a writer when the path names a
  // FIFO; it is cleared again once the file is known to be a regular one.
  do {
    fd = ::open(terminated.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  File file(fd);
  struct stat info;
  // The return value is taken from errno before the destructor of file closes the descriptor.
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  *out = std::move(file);
  return 0;
}

int File::read_some(uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  if (fd_ < 0) return EBADF;
  // A count of 0 with result 0 also marks the end of the file, so a caller looking for the end
  // must ask for at least one byte.
  if (size == 0) return 0;
  const size_t chunk = size < static_cast<size_t>(SSIZE_MAX) ? size : SSIZE_MAX;
  ssize_t got;
  do {
    got = ::read(fd_, data, chunk);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return errno;
  *count = static_cast<size_t>(got);
  return 0;
}

int File::seek(uint64_t offset) {
  if (fd_ < 0) return EBADF;
  // A larger offset would not fit the signed off_t.
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return EINVAL;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return errno;
  return 0;
}

int File::size(uint64_t* out) const {
  if (fd_ < 0) return EBADF;
  struct stat info;
  if (::fstat(fd_, &info) != 0) return errno;
  *out = static_cast<uint64_t>(info.st_size);
  return 0;
}

// On an error, earlier chunks may already be in the file.
int File::write_all(const uint8_t* data, size_t size) {
  if (fd_ < 0) return EBADF;
  while (size > 0) {
    const size_t chunk = size < static_cast<size_t>(SSIZE_MAX) ? size : SSIZE_MAX;
    const ssize_t written = ::write(fd_, data, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without progress, size would never shrink and the loop would not end.
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

int File::close() {
  if (fd_ < 0) return 0;
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close fails (EINTR included), so
  // it is never retried.
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace tamsil::platform
