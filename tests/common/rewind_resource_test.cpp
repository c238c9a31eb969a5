// RewindResource: allocations keep their alignment and do not overlap, large
// requests open chunks of their own, and a rewind hands the same memory out
// again without opening chunks; latest() names the latest allocation.
#include "common/rewind_resource.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace tamsil {
namespace {

struct Taken {
  uintptr_t at;
  size_t size;
};

// Makes the requests (size, alignment) and checks each against the ones
// before it.
std::vector<Taken> take(RewindResource& memory,
                        const std::vector<std::pair<size_t, size_t>>& requests) {
  std::vector<Taken> taken;
  for (const auto& [size, alignment] : requests) {
    const auto at = reinterpret_cast<uintptr_t>(memory.allocate(size, alignment));
    EXPECT_EQ(at % alignment, 0u) << size << " at " << alignment;
    for (const Taken& other : taken) {
      EXPECT_TRUE(at + size <= other.at || other.at + other.size <= at)
          << size << " overlaps an earlier allocation";
    }
    taken.push_back(Taken{at, size});
  }
  return taken;
}

TEST(RewindResource, AllocationsAreAlignedApartAndReusedAfterARewind) {
  RewindResource memory(256);
  EXPECT_EQ(memory.latest(), nullptr);
  const std::vector<std::pair<size_t, size_t>> requests = {
      {1, 1}, {24, 8}, {3, 1}, {32, 32}, {200, 8}, {1, 64}, {1000, 16}, {8, 8}, {4096, 4096}, {0, 8}};
  const std::vector<Taken> first = take(memory, requests);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(memory.latest()), first.back().at);
  const size_t chunks = memory.chunk_count();
  EXPECT_GE(chunks, 3u) << "requests beyond the first chunk open others";

  memory.rewind();
  const std::vector<Taken> again = take(memory, requests);
  EXPECT_EQ(memory.chunk_count(), chunks) << "the same requests fit the chunks kept";
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i].at, first[i].at) << i;

  memory.deallocate(reinterpret_cast<void*>(again[1].at), 24, 8);  // takes nothing back
  const auto after = reinterpret_cast<uintptr_t>(memory.allocate(24, 8));
  EXPECT_NE(after, again[1].at);
}

TEST(RewindResource, IsEqualOnlyToItselfAndRefusesImpossibleRequests) {
  RewindResource one(64);
  RewindResource other(64);
  EXPECT_TRUE(one.is_equal(one));
  EXPECT_FALSE(one.is_equal(other));
  EXPECT_THROW((void)one.allocate(SIZE_MAX - 8, 8), std::bad_alloc);
  EXPECT_NE(one.allocate(8, 8), nullptr) << "a refused request leaves it usable";
}

}  // namespace
}  // namespace tamsil
