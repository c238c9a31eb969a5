/*
 * Mounts a tmpfs of limited size for one object's lifetime. The constructor first moves the
 * process into a private mount namespace, then makes a folder and mounts on it; a step that fails
 * leaves its reason in why_not_ and mounted_ false. The destructor undoes just the steps that were
 * reached.
 */
#include "core/support/small_file_system.hpp"

#include <filesystem>
#include <system_error>

#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace tamsil::testing {

namespace fs = std::filesystem;

#if defined(__linux__)

namespace {

// Reads errno, so it has to be called before another system call can change it.
std::string os_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Moves the process into a mount namespace of its own, once: mounts made
// from then on are seen by no other process and vanish with this one.
bool own_mount_namespace(std::string& why_not) {
  // The outcome is kept for the whole process: later calls do not try again but report the first
  // result, including its failure text.
  static bool done = false;
  static std::string failure;
  if (!done) {
    done = true;
    if (unshare(CLONE_NEWNS) != 0) {
      failure = os_text("cannot make a mount namespace of its own");
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      // A new namespace can still share mount events with the old one. Without MS_PRIVATE on the
      // whole tree, the tmpfs could show up outside.
      failure = os_text("cannot make its mounts private");
    }
  }
  why_not = failure;
  return failure.empty();
}

}  // namespace

SmallFileSystem::SmallFileSystem(size_t bytes) {
  if (!own_mount_namespace(why_not_)) return;
  std::error_code error;
  // The process id and the object's address keep the folders of objects alive at the same time
  // apart.
  folder_ =
      (fs::temp_directory_path(error) / ("tamsil_small_fs_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(reinterpret_cast<uintptr_t>(this))))
          .string();
  fs::create_directories(folder_, error);
  if (error) {
    why_not_ = "cannot make a folder to mount on: " + error.message();
    return;
  }
  const std::string options = "size=" + std::to_string(bytes);
  if (mount("tamsil-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_not_ = os_text("cannot mount a tmpfs");
    return;
  }
  mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
  // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  if (!folder_.empty()) {
    std::error_code ignored;
    // Removes the folder only when it is empty, and ignores a failure.
    fs::remove(folder_, ignored);
  }
}

#else

SmallFileSystem::SmallFileSystem(size_t) {
  why_not_ = "no small file system can be mounted for a test on this operating system";
}

SmallFileSystem::~SmallFileSystem() = default;

#endif

std::string SmallFileSystem::path(std::string_view name) const {
  return (fs::path(folder_) / std::string(name)).string();
}

}  // namespace tamsil::testing
