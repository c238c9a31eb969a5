/*
 * Derives a companion file's path by putting ".x" in place of the last extension, and looks up
 * what a path names through stat().
 */
#include "platform/path.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace tamsil::platform {

std::string companion_path(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  // A path of separators only keeps them all: its file name is empty.
  if (end == 0) end = path.size();
  // Searching back from end - 1 passes over trailing slashes: in "a/b.tar.gz/" end is 10, the
  // slash found is at 1 and the name is "b.tar.gz".
  const size_t slash = end == 0 ? std::string_view::npos : path.rfind('/', end - 1);
  const size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view name = path.substr(name_start, end - name_start);
  const size_t dot = name.rfind('.');
  // A dot that opens the name starts no extension, so ".rc" becomes ".rc.x"; "b.tar.gz" has its
  // last dot at 5 and becomes "b.tar.x".
  const size_t stem = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
  std::string out(path.substr(0, name_start + stem));
  out += ".x";
  return out;
}

int stat_path(std::string_view path, PathStatus* out) {
  if (path.find('\0') != std::string_view::npos) return EINVAL;
  const std::string terminated(path);
  struct stat info;
  if (::stat(terminated.c_str(), &info) != 0) return errno;
  out->regular = S_ISREG(info.st_mode);
  out->device = static_cast<uint64_t>(info.st_dev);
  out->inode = static_cast<uint64_t>(info.st_ino);
  return 0;
}

}  // namespace tamsil::platform
