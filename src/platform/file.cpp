#include "platform/file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

namespace tamsil::platform {

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int File::open_for_writing(std::string_view path, File* out) {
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

int File::write_all(const uint8_t* data, size_t size) {
  if (fd_ < 0) return EBADF;
  while (size > 0) {
    const size_t chunk = size < static_cast<size_t>(SSIZE_MAX) ? size : SSIZE_MAX;
    const ssize_t written = ::write(fd_, data, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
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
