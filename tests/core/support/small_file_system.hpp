// A small file system for a test of its own: a tmpfs of a given size mounted
// on a fresh folder, in a mount namespace private to the test process, so
// that nothing outside the process sees it and it goes away with the process
// even if the test does not get to unmount it. Writing more than it holds
// fails with the OS's "no space left on device", part of the last write
// having been stored: a full disk.
//
// Only a process that may make a mount namespace and mount (Linux, with the
// right privileges) gets one; elsewhere (other users, other operating
// systems) available() is false and why_not() says why, so that the test can
// be skipped with that message. Use it from an isolated test: the process
// keeps the private mount namespace.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tamsil::testing {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(size_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool available() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  // The path of a file named `name` on it.
  std::string path(std::string_view name) const;

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace tamsil::testing
