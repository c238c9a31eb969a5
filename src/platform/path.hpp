// Paths: the companion of a recording's path, and what a path names on disk.
//
// companion_path() replaces the extension of the path's last component with
// "x". The separator is '/'; trailing separators are ignored. The extension is
// the text after the last dot of the file name, unless that dot is the name's
// first character (".hidden" has none); a name ending in a dot has an empty
// one. The path is cut right after the name without its extension and ".x" is
// appended: rec.tamsil -> rec.x, rec -> rec.x, rec.tar.gz -> rec.tar.x,
// .hidden -> .hidden.x, dir/rec.tamsil/ -> dir/rec.x.
//
// stat_path() follows symbolic links, like opening the path would, and reports
// 0 or the errno value of its failure (ENOENT for a path that names nothing).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tamsil::platform {

std::string companion_path(std::string_view path);

struct PathStatus {
  bool regular = false;  // a regular file (not a directory, FIFO, device, ...)
  uint64_t device = 0;
  uint64_t inode = 0;

  // Whether both name the same file on disk.
  bool same_file(const PathStatus& other) const {
    return device == other.device && inode == other.inode;
  }
};

// A path holding a NUL byte is EINVAL.
int stat_path(std::string_view path, PathStatus* out);

}  // namespace tamsil::platform
