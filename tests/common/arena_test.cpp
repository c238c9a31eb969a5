// The bump arena: chunk sizes, growth, reset and alignment.
#include "common/arena.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/fault.hpp"

namespace tamsil {
namespace {

constexpr size_t kFirst = 1024;

bool aligned(const void* p, size_t alignment) {
  return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

TEST(Arena, FirstChunkHasTheGivenSizeAndIsTakenOnFirstUse) {
  Arena arena(kFirst);
  EXPECT_EQ(arena.chunk_count(), 0u);
  arena.allocate(10, 1);
  EXPECT_EQ(arena.chunk_count(), 1u);
  EXPECT_EQ(arena.latest_chunk_size(), kFirst);
  EXPECT_EQ(arena.latest_chunk_used(), 10u);
}

TEST(Arena, AllocationsFillAChunkBeforeTheNextIsOpened) {
  Arena arena(kFirst);
  // The two requests add up to the first chunk exactly (600 + 424 = 1024) and alignment 1 needs no
  // padding, so the single byte asked for next has nowhere to go but a second chunk.
  auto* a = static_cast<uint8_t*>(arena.allocate(600, 1));
  auto* b = static_cast<uint8_t*>(arena.allocate(424, 1));
  EXPECT_EQ(b, a + 600) << "bump allocation within one chunk";
  EXPECT_EQ(arena.chunk_count(), 1u);
  arena.allocate(1, 1);
  EXPECT_EQ(arena.chunk_count(), 2u);
  EXPECT_EQ(arena.latest_chunk_size(), 2 * kFirst) << "growth doubles";
  // The second chunk has 2048 bytes, one of them used, and doubling it to 4096 would still not
  // hold 10240. Growth must therefore follow the request when that is larger than the doubled
  // size.
  arena.allocate(10 * kFirst, 8);
  EXPECT_EQ(arena.chunk_count(), 3u);
  EXPECT_GE(arena.latest_chunk_size(), 10 * kFirst) << "a large request gets room for itself";
}

TEST(Arena, EarlierAllocationsStayValidAsChunksAreAdded) {
  // The 50 blocks take 4 * (1 + 2 + ... + 50) = 5100 bytes, so a 64-byte start forces several
  // chunks to be opened.
  Arena arena(64);
  std::vector<std::span<uint32_t>> blocks;
  for (uint32_t i = 0; i < 50; ++i) {
    std::span<uint32_t> block = arena.allocate_array<uint32_t>(i + 1);
    for (uint32_t& v : block) v = i;
    blocks.push_back(block);
  }
  // Read back only after the last block is written, so that a block that moved or overlaps another
  // shows up.
  for (uint32_t i = 0; i < blocks.size(); ++i) {
    for (uint32_t v : blocks[i]) ASSERT_EQ(v, i);
  }
}

TEST(Arena, ResetKeepsTheFirstChunkAndGivesBackEveryLargerOne) {
  struct Case {
    const char* what;
    std::vector<size_t> requests;  // before the reset
    size_t chunks_kept;
  };
  // In the second case 1024 bytes fill the first chunk, the next 1024 take half of a 2048-byte
  // chunk, and 3072 need a third. In the third case the only chunk is already larger than kFirst,
  // so the reset keeps none.
  const Case cases[] = {
      {"the first chunk alone", {10, kFirst - 10}, 1},
      {"the first chunk and two larger ones", {kFirst, kFirst, 3 * kFirst}, 1},
      {"one request larger than the first chunk", {10 * kFirst}, 0},
      {"nothing allocated", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Arena arena(kFirst);
    for (size_t size : c.requests) arena.allocate(size, 1);
    arena.reset();
    EXPECT_EQ(arena.chunk_count(), c.chunks_kept);
    // This must hold with no chunk left too, as in the last two cases.
    EXPECT_EQ(arena.latest_chunk_used(), 0u);
    // The next use starts in a chunk of the first size, however large the
    // last use was.
    arena.allocate(kFirst, 1);
    EXPECT_EQ(arena.chunk_count(), 1u);
    EXPECT_EQ(arena.latest_chunk_size(), kFirst);
  }
}

TEST(Arena, AllocationsHonourTheirAlignment) {
  Arena arena(kFirst);
  for (size_t alignment : {1, 2, 4, 8, 16, 64, 256}) {
    arena.allocate(1, 1);  // put the position off any boundary
    void* p = arena.allocate(3, alignment);
    EXPECT_TRUE(aligned(p, alignment)) << alignment;
  }
  // A fresh chunk aligns its first allocation too.
  EXPECT_TRUE(aligned(arena.allocate(4 * kFirst, 4096), 4096));
  // An alignment of 3 is no power of two and counts as a caller's mistake, hence InternalFault and
  // not std::bad_alloc.
  EXPECT_THROW(arena.allocate(8, 3), InternalFault);
}

TEST(Arena, ArraysAreZeroedAndAligned) {
  Arena arena(kFirst);
  // Dirties the chunk that the reset keeps, so the zeros seen below must come from allocate_array
  // itself and not from fresh memory.
  std::memset(arena.allocate(512, 1), 0xAB, 512);
  arena.reset();
  arena.allocate(1, 1);
  std::span<uint64_t> values = arena.allocate_array<uint64_t>(40);
  EXPECT_TRUE(aligned(values.data(), alignof(uint64_t)));
  for (uint64_t v : values) EXPECT_EQ(v, 0u);
  EXPECT_TRUE(arena.allocate_array<uint64_t>(0).empty());
}

TEST(Arena, ImpossibleRequestsThrowBadAlloc) {
  Arena arena(kFirst);
  EXPECT_THROW(arena.allocate(SIZE_MAX, 8), std::bad_alloc);
  // At 8 bytes each, this count comes to about twice what size_t can hold, so the multiplication
  // has to be checked before it wraps.
  EXPECT_THROW(arena.allocate_array<uint64_t>(SIZE_MAX / 4), std::bad_alloc);
}

}  // namespace
}  // namespace tamsil
