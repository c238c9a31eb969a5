/*
 * Checks a map that holds a limited number of entries, and optionally a limited total weight, and
 * drops the least recently used ones to stay within both. Inserting, finding and modifying count
 * as uses and contains does not, so the tests use contains to look at the map without disturbing
 * its order. The last tests apply the same rules to decoded chunks, keyed by track and offset and
 * weighed by their bytes.
 */
#include "stream/replay/lru_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/fault.hpp"
#include "stream/replay/chunk_lru.hpp"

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
  // Each find is also a use, so the order of these three checks decides which entries the coming
  // insertions drop.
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
  // If this counted as a use, inserting 3 would drop 2 and not 1.
  EXPECT_TRUE(lru.contains(1));
  lru.insert(3, 30);
  EXPECT_FALSE(lru.contains(1));
  EXPECT_TRUE(lru.contains(2));
}

TEST(LruMapTest, InsertingAHeldKeyReplacesItsValueAndRefreshesIt) {
  LruMap<int, int> lru(2);
  lru.insert(1, 10);
  lru.insert(2, 20);
  // Replacing gives back the new value and adds no entry, so nothing is dropped although the map
  // is full.
  EXPECT_EQ(lru.insert(1, 11), 11);
  EXPECT_EQ(lru.size(), 2u);
  lru.insert(3, 30);  // drops 2, the least recently used
  EXPECT_EQ(*lru.find(1), 11);
  EXPECT_EQ(lru.find(2), nullptr);
}

// Each value weighs its own length.
struct Length {
  uint64_t operator()(const std::string& value) const { return value.size(); }
};
using WeighedLru = LruMap<int, std::string, std::hash<int>, std::equal_to<int>, Length>;

TEST(LruMapTest, AWeightLimitDropsTheLeastRecentlyUsedUntilTheRestFits) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, size_t>> inserts;  // key, length of its value
    std::vector<int> held;
    uint64_t weight;
  };
  const Case cases[] = {
      {"within the limit", {{1, 3}, {2, 3}, {3, 4}}, {1, 2, 3}, 10},
      {"one over drops the oldest", {{1, 3}, {2, 3}, {3, 5}}, {2, 3}, 8},
      {"a heavy one drops several", {{1, 3}, {2, 3}, {3, 3}, {4, 7}}, {3, 4}, 10},
      {"one heavier than the limit stays alone", {{1, 3}, {2, 30}}, {2}, 30},
      {"a replaced value is weighed anew", {{1, 3}, {2, 3}, {1, 9}}, {1}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Room for 100 entries is never used up here, so the weight limit of 10 alone decides what is
    // dropped.
    WeighedLru lru(100, 10);
    for (const auto& [key, length] : c.inserts) {
      const std::string& held = lru.insert(key, std::string(length, 'x'));
      EXPECT_EQ(held.size(), length) << "the inserted entry always stays";
    }
    std::vector<int> held;
    // Gathers the keys in ascending order, not in order of use, which is how the cases list them.
    for (int key = 1; key <= 4; ++key) {
      if (lru.contains(key)) held.push_back(key);
    }
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(lru.weight(), c.weight);
  }
}

// A value changed in place is weighed anew and becomes the most recently
// used: what it outgrows drops the oldest others, never itself.
TEST(LruMapTest, AValueChangedInPlaceIsWeighedAnew) {
  WeighedLru lru(100, 10);
  lru.insert(1, "xxx");
  lru.insert(2, "xxx");
  lru.insert(3, "xx");
  // For an absent key the callback must not run and no entry is made.
  EXPECT_EQ(lru.modify(4, [](std::string&) { FAIL() << "changed an absent entry"; }), nullptr);
  // Key 1 is the oldest when it grows, so it has to count as used before anything is dropped. The
  // weights 7 + 3 + 2 = 12 exceed 10, and dropping key 2 leaves 9.
  std::string* grown = lru.modify(1, [](std::string& value) { value += "xxxx"; });
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(*grown, "xxxxxxx");
  EXPECT_FALSE(lru.contains(2)) << "the oldest other entry is dropped";
  EXPECT_TRUE(lru.contains(3));
  EXPECT_EQ(lru.weight(), 9u);
  lru.modify(3, [](std::string& value) { value = std::string(20, 'x'); });
  EXPECT_FALSE(lru.contains(1));
  EXPECT_EQ(lru.size(), 1u);
  EXPECT_EQ(lru.weight(), 20u) << "one heavier than the limit stays alone";
}

TEST(LruMapTest, NeedsRoom) {
  using IntLru = LruMap<int, int>;
  // A map without room for a single entry is refused on construction. The alias keeps the comma of
  // the template arguments out of the macro, which would take it as separating two arguments.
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
  // Offset 100 comes up again under track b, so the keys must differ by track. With the one entry
  // of a, 10001 insertions go into 10000 places, and only that oldest entry is dropped.
  for (uint64_t offset = 0; offset < kChunkLruCapacity; ++offset) {
    lru.insert(ChunkKey{b, offset}, DecodedChunk{});
  }
  EXPECT_EQ(lru.size(), kChunkLruCapacity);
  EXPECT_FALSE(lru.contains(ChunkKey{a, 100}));
  EXPECT_TRUE(lru.contains(ChunkKey{b, 0}));
}

TEST(ChunkLruTest, WeighsTheDecodedBytesOfTimesAndData) {
  ChunkLru lru(kChunkLruCapacity, 100);
  const TrackHandle a = make_handle(1, 4);
  // Five times of 8 bytes and 20 bytes of data weigh 60, within the limit of 100. A second such
  // record makes 120, so the first one goes.
  lru.insert(ChunkKey{a, 0}, DecodedChunk{std::vector<int64_t>(5), std::vector<uint8_t>(20)});
  EXPECT_EQ(lru.weight(), 5u * 8 + 20);
  lru.insert(ChunkKey{a, 1}, DecodedChunk{std::vector<int64_t>(5), std::vector<uint8_t>(20)});
  EXPECT_EQ(lru.size(), 1u) << "two records of 60 bytes exceed 100";
  EXPECT_TRUE(lru.contains(ChunkKey{a, 1}));
}

}  // namespace
}  // namespace tamsil
