/*
 * Checks by eviction what counts as a use in an LruMap: a map is filled to its limit, a further
 * key goes in, and the key that is gone shows the order. A find and a repeated insert refresh an
 * entry, while contains leaves the order alone. The last test does the same with ChunkLru at its
 * full capacity.
 */
#include "stream/lru_map.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/fault.hpp"
#include "stream/chunk_lru.hpp"

namespace tamsil {
namespace {

TEST(LruMapTest, DropsTheLeastRecentlyUsedEntry) {
  LruMap<int, std::string> lru(3);
  lru.insert(1, "one");
  lru.insert(2, "two");
  lru.insert(3, "three");
  ASSERT_NE(lru.find(1), nullptr);  // 1 is now the most recently used
  lru.insert(4, "four");            // drops 2
  EXPECT_EQ(lru.size(), 3u);
  EXPECT_FALSE(lru.contains(2));
  EXPECT_EQ(*lru.find(1), "one");
  EXPECT_EQ(*lru.find(3), "three");
  EXPECT_EQ(*lru.find(4), "four");
  // Order of use is now 1, 3, 4 (oldest first): two more insertions drop 1 and 3.
  lru.insert(5, "five");
  lru.insert(6, "six");
  EXPECT_FALSE(lru.contains(1));
  EXPECT_FALSE(lru.contains(3));
  EXPECT_TRUE(lru.contains(4));
}

TEST(LruMapTest, ContainsDoesNotRefresh) {
  LruMap<int, int> lru(2);
  lru.insert(1, 10);
  lru.insert(2, 20);
  // Were this a find, 1 would become the newest entry and the insertion of 3 would drop 2 instead.
  EXPECT_TRUE(lru.contains(1));
  lru.insert(3, 30);
  EXPECT_FALSE(lru.contains(1));
  EXPECT_TRUE(lru.contains(2));
}

TEST(LruMapTest, InsertingAHeldKeyReplacesItsValueAndRefreshesIt) {
  LruMap<int, int> lru(2);
  lru.insert(1, 10);
  lru.insert(2, 20);
  EXPECT_EQ(lru.insert(1, 11), 11);
  EXPECT_EQ(lru.size(), 2u);
  lru.insert(3, 30);  // drops 2, the least recently used
  EXPECT_EQ(*lru.find(1), 11);
  EXPECT_EQ(lru.find(2), nullptr);
}

TEST(LruMapTest, NeedsRoom) {
  using IntLru = LruMap<int, int>;
  EXPECT_THROW(IntLru(0), InternalFault);
}

TEST(ChunkLruTest, HoldsTenThousandRecordsKeyedByTrackAndOffset) {
  ChunkLru lru(kChunkLruCapacity);
  EXPECT_EQ(lru.capacity(), 10000u);
  const TrackHandle a = make_handle(1, 4);
  const TrackHandle b = make_handle(2, 4);
  lru.insert(ChunkKey{a, 100}, DecodedChunk{{1}, {1, 2, 3, 4}});
  EXPECT_EQ(lru.find(ChunkKey{b, 100}), nullptr);
  EXPECT_EQ(lru.find(ChunkKey{a, 101}), nullptr);
  ASSERT_NE(lru.find(ChunkKey{a, 100}), nullptr);
  for (uint64_t offset = 0; offset < kChunkLruCapacity; ++offset) {
    lru.insert(ChunkKey{b, offset}, DecodedChunk{});
  }
  // With {a, 100} already held, the loop's 10000 insertions bring in one entry too many. The last
  // of them, offset 9999, drops {a, 100}, whose latest find came before all of b's keys, and {b,
  // 0} stays.
  EXPECT_EQ(lru.size(), kChunkLruCapacity);
  EXPECT_FALSE(lru.contains(ChunkKey{a, 100}));
  EXPECT_TRUE(lru.contains(ChunkKey{b, 0}));
}

}  // namespace
}  // namespace tamsil
