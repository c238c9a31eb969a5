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

namespace {

OsStatus last_error() { return OsStatus::from_code(errno); }

int fd_of(intptr_t handle) { return static_cast<int>(handle); }

// Opens without waiting: O_NONBLOCK keeps open() from waiting for the other
// end when the path names a FIFO. It is cleared again once `accept` has
// accepted the file's type (EINVAL for a FIFO, whichever way it is opened).
// On success `*out` is the open descriptor; on failure nothing stays open.
template <class Accept>
OsStatus open_at_once(std::string_view path, int flags, const Accept& accept, int* out) {
  if (path.find('\0') != std::string_view::npos) return OsStatus::from_code(EINVAL);
  const std::string terminated(path);
  int fd;
  do {
    fd = ::open(terminated.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A FIFO opened for writing without a reader is ENXIO.
    const int error = errno;
    struct stat info;
    if (error == ENXIO && ::stat(terminated.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
      return OsStatus::from_code(EINVAL);
    }
    return OsStatus::from_code(error);
  }
  struct stat info;
  int refused = 0;
  if (::fstat(fd, &info) != 0) {
    refused = errno;
  } else if (S_ISFIFO(info.st_mode)) {
    refused = EINVAL;
  } else if (refused = accept(info.st_mode); refused == 0) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) refused = errno;
  }
  if (refused != 0) {
    ::close(fd);
    return OsStatus::from_code(refused);
  }
  *out = fd;
  return OsStatus();
}

}  // namespace

OsStatus File::open_for_writing(std::string_view path, File* out) {
  int fd = -1;
  const OsStatus opened = open_at_once(
      path, O_WRONLY | O_CREAT | O_TRUNC, [](mode_t) { return 0; }, &fd);
  if (opened.ok()) *out = File(fd);
  return opened;
}

OsStatus File::open_for_reading(std::string_view path, File* out) {
  int fd = -1;
  const OsStatus opened = open_at_once(
      path, O_RDONLY,
      [](mode_t mode) {
        if (S_ISDIR(mode)) return EISDIR;
        return S_ISREG(mode) ? 0 : EINVAL;
      },
      &fd);
  if (opened.ok()) *out = File(fd);
  return opened;
}

OsStatus File::read_some(uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  if (!is_open()) return OsStatus::from_code(EBADF);
  if (size == 0) return OsStatus();
  const size_t chunk = size < static_cast<size_t>(SSIZE_MAX) ? size : SSIZE_MAX;
  ssize_t got;
  do {
    got = ::read(fd_of(handle_), data, chunk);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return last_error();
  *count = static_cast<size_t>(got);
  return OsStatus();
}

OsStatus File::seek(uint64_t offset) {
  if (!is_open()) return OsStatus::from_code(EBADF);
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    return OsStatus::from_code(EINVAL);
  }
  if (::lseek(fd_of(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) return last_error();
  return OsStatus();
}

OsStatus File::size(uint64_t* out) const {
  if (!is_open()) return OsStatus::from_code(EBADF);
  struct stat info;
  if (::fstat(fd_of(handle_), &info) != 0) return last_error();
  *out = static_cast<uint64_t>(info.st_size);
  return OsStatus();
}

OsStatus File::write_all(const uint8_t* data, size_t size) {
  if (!is_open()) return OsStatus::from_code(EBADF);
  while (size > 0) {
    const size_t chunk = size < static_cast<size_t>(SSIZE_MAX) ? size : SSIZE_MAX;
    const ssize_t written = ::write(fd_of(handle_), data, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (written == 0) return OsStatus::from_code(EIO);
    data += written;
    size -= static_cast<size_t>(written);
  }
  return OsStatus();
}

OsStatus File::close() {
  if (!is_open()) return OsStatus();
  const int fd = fd_of(std::exchange(handle_, kNoHandle));
  // Linux releases the descriptor even when close fails (EINTR included), so
  // it is never retried.
  return ::close(fd) == 0 ? OsStatus() : last_error();
}

}  // namespace tamsil::platform
