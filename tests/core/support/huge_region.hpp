// Address space for spans of 4 GiB and more that tests hand to the recorders
// to see them refused before anything is read: the pages are reserved
// without access, so a read would crash instead of passing unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/os_support.hpp"

namespace tamsil::testing {

class HugeRegion {
 public:
  explicit HugeRegion(size_t size) : size_(size) {
    base_ = tamsil_test::reserve_address_space(size);
    EXPECT_NE(base_, nullptr);
  }
  ~HugeRegion() {
    if (base_ != nullptr) tamsil_test::release_address_space(base_, size_);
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
