// Paths: how this OS spells them, and what a path names on disk.
//
// stat_path() follows symbolic links, like opening the path would. It tells
// whether the path names a regular file and gives the file's identity: two
// paths with the same identity name one file (through a link, a second
// name, or a different spelling). A path that names nothing is NotFound; a
// path holding a NUL byte is InvalidArgument.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os_status.hpp"

namespace tamsil::platform {

// How paths separate folders:
//  - Posix: '/' alone; '\' and ':' are ordinary characters of a name;
//  - Windows: '/' and '\' both; a leading drive ("C:") or share
//    ("\\server\share\") is a root, not a folder name.
enum class PathSyntax { Posix, Windows };

#ifdef _WIN32
inline constexpr PathSyntax kPathSyntax = PathSyntax::Windows;
#else
inline constexpr PathSyntax kPathSyntax = PathSyntax::Posix;
#endif

struct PathStatus {
  bool regular = false;  // a regular file (not a folder, FIFO, device, ...)
  // The file's identity: device and inode on POSIX systems, volume serial
  // number and file index on Windows.
  uint64_t volume = 0;
  uint64_t file_id = 0;

  // Whether both name the same file on disk.
  bool same_file(const PathStatus& other) const {
    return volume == other.volume && file_id == other.file_id;
  }
};

OsStatus stat_path(std::string_view path, PathStatus* out);

}  // namespace tamsil::platform
