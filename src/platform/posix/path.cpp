/*
 * Looks up a path with stat() and reports its type and identity, leaving *out untouched on
 * failure.
 */
#include "platform/path.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace tamsil::platform {

OsStatus stat_path(std::string_view path, PathStatus* out) {
  // stat() stops at the first NUL, so "a\0b" would otherwise be looked up as "a".
  if (path.find('\0') != std::string_view::npos) return OsStatus::from_code(EINVAL);
  const std::string terminated(path);
  struct stat info;
  if (::stat(terminated.c_str(), &info) != 0) return OsStatus::from_code(errno);
  out->regular = S_ISREG(info.st_mode);
  out->volume = static_cast<uint64_t>(info.st_dev);
  out->file_id = static_cast<uint64_t>(info.st_ino);
  return OsStatus();
}

}  // namespace tamsil::platform
