// Page memory from the OS: blocks keep their contents as they grow, on the
// heap, across the move to pages and in pages, and a PodVector over them
// behaves as over the heap.
#include "platform/pages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tamsil::platform {
namespace {

TEST(PagesTest, AGrownBlockKeepsItsContents) {
  const size_t first = 3 * 4096 + 17;
  auto* block = static_cast<uint8_t*>(allocate_pages(first));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[first - 1], 0) << "pages come zero-filled";
  for (size_t i = 0; i < first; ++i) block[i] = static_cast<uint8_t>(i * 7);
  const size_t grown = 40 * 4096;
  auto* moved = static_cast<uint8_t*>(grow_pages(block, first, grown));
  ASSERT_NE(moved, nullptr);
  for (size_t i = 0; i < first; ++i) ASSERT_EQ(moved[i], static_cast<uint8_t>(i * 7)) << i;
  moved[grown - 1] = 1;  // the new room is writable
  // Past the size from which blocks start on a large-page boundary, and so past the
  // large page the block started in.
  const size_t large = (size_t{20} << 20) + 3;
  auto* large_block = static_cast<uint8_t*>(grow_pages(moved, grown, large));
  ASSERT_NE(large_block, nullptr);
  for (size_t i = 0; i < first; ++i) ASSERT_EQ(large_block[i], static_cast<uint8_t>(i * 7)) << i;
  EXPECT_EQ(large_block[grown - 1], 1);
  EXPECT_EQ(large_block[large - 1], 0) << "grown room comes zero-filled";
  large_block[large - 1] = 1;
  free_pages(large_block, large);
}

// Sizes that start on the heap, cross into pages and grow there; the
// contents survive every step, and so does a vector moved from.
TEST(PagesTest, PagedVectorsGrowFromTheHeapIntoPages) {
  PagedVector<uint64_t> values;
  std::vector<uint64_t> expected;
  for (const size_t count : {size_t{10}, kPageStorageFrom / 8 - 1, kPageStorageFrom / 8 + 1,
                             3 * kPageStorageFrom, 3 * kPageStorageFrom + 5}) {
    while (expected.size() < count) {
      values.push_back(expected.size() * 31 + 1);
      expected.push_back(expected.size() * 31 + 1);
    }
    ASSERT_EQ(values.size(), expected.size());
    ASSERT_EQ(std::memcmp(values.data(), expected.data(), expected.size() * 8), 0) << count;
  }
  PagedVector<uint64_t> taken(std::move(values));
  EXPECT_EQ(taken.back(), expected.back());
  taken.reserve(taken.capacity() + 1);  // an exact growth in pages
  EXPECT_EQ(taken[12345], expected[12345]);
  taken.release();
  EXPECT_EQ(taken.capacity(), 0u);
}

}  // namespace
}  // namespace tamsil::platform
