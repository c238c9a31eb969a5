// Address space for spans of 4 GiB and more that tests hand to the recorders
// to see them refused before anything is read: the pages are reserved
// without access, so a read would crash instead of passing unnoticed.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace tamsil::testing {

class HugeRegion {
 public:
  explicit HugeRegion(size_t size) : size_(size) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    base_ = p == MAP_FAILED ? nullptr : p;
  }
  ~HugeRegion() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  HugeRegion(const HugeRegion&) = delete;
  HugeRegion& operator=(const HugeRegion&) = delete;

  bool ok() const { return base_ != nullptr; }

  template <class T>
  std::span<const T> span(size_t count) const {
    EXPECT_LE(count * sizeof(T), size_);
    return {static_cast<const T*>(base_), count};
  }

 private:
  void* base_ = nullptr;
  size_t size_;
};

// One byte more than the largest raw payload a record can carry.
inline constexpr size_t kTooLargePayload = (size_t{1} << 32) - 26;

}  // namespace tamsil::testing
