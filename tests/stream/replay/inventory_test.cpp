/*
 * Checks how an inventory gathers what a stream holds and answers questions about it: its time
 * span, each track's chunks, payloads by key and occurrence, and the blocks that meet a time
 * range. Each test fills an inventory through its push and widen calls, then compares the lookups
 * with values worked out by hand. Small builders make entries with only the fields a test looks
 * at, and offsets serve as labels that tell which pushed entry came back. Order matters
 * throughout: chunk lists and occurrences follow the order of the pushes, and block selection
 * relies on the blocks' end times.
 */
#include "stream/replay/inventory.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace tamsil {
namespace {

// Sets the two times alone, since the range tests compare nothing else about a block.
BlockEntry block(int64_t min, int64_t max) {
  BlockEntry entry;
  entry.header.min_time = min;
  entry.header.max_time = max;
  return entry;
}

// Pushes the spans in the order given, without sorting them, so a test can also build a list whose
// ends are out of order.
Inventory with_blocks(const std::vector<std::pair<int64_t, int64_t>>& spans) {
  Inventory inventory;
  for (const auto& [min, max] : spans) inventory.push_block(block(min, max));
  return inventory;
}

// The indices of the selected blocks, as [first, last + 1).
std::pair<size_t, size_t> selected(const Inventory& inventory, TimeRange range) {
  // The selection has to be a view into the inventory's own list: subtracting the two data
  // pointers gives an index only within one array. An empty selection returns before that and is
  // reported as {0, 0}, wherever in the list it may lie.
  const std::span<const BlockEntry> all = inventory.blocks();
  const std::span<const BlockEntry> picked = inventory_range(inventory, range);
  if (picked.empty()) return {0, 0};
  const size_t first = static_cast<size_t>(picked.data() - all.data());
  return {first, first + picked.size()};
}

TEST(InventoryTest, StartsEmpty) {
  const Inventory inventory;
  EXPECT_FALSE(inventory.state().consumed);
  EXPECT_FALSE(inventory.stream_word().has_value());
  EXPECT_FALSE(inventory.application_word().has_value());
  EXPECT_EQ(inventory.first_time(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(inventory.last_time(), 0);
  // With nothing recorded the duration is the last time less the first: 0 - 9223372036854775807. A
  // negative duration therefore marks an inventory without times.
  EXPECT_EQ(inventory.duration(), -9'223'372'036'854'775'807);
  EXPECT_TRUE(inventory.blocks().empty());
  EXPECT_TRUE(inventory.payloads().empty());
  EXPECT_TRUE(inventory.descriptors().empty());
  EXPECT_EQ(inventory.chunks_of(make_handle(1, 4)), nullptr);
}

TEST(InventoryTest, TimeSpan) {
  Inventory single;
  single.widen_first(5);
  single.widen_last(5);
  EXPECT_EQ(single.span().first, 5);
  EXPECT_EQ(single.span().last, 5);
  EXPECT_EQ(single.span().duration, 0);

  Inventory negative;
  negative.widen_first(-30);
  negative.widen_last(-10);
  EXPECT_EQ(negative.first_time(), -30);
  EXPECT_EQ(negative.last_time(), 0) << "last time starts at 0 and never falls below it";
  // The last time stays at 0 here, so the duration is 0 - (-30) = 30 and not the 20 between the
  // two widened times.
  EXPECT_EQ(negative.duration(), 30);

  Inventory wide;
  wide.widen_first(std::numeric_limits<int64_t>::min());
  wide.widen_last(std::numeric_limits<int64_t>::max());
  EXPECT_EQ(wide.duration(), std::numeric_limits<int64_t>::max()) << "the duration saturates";
  Inventory wider_than_i64;
  // One past the limit: (2^63 - 2) - (-2) is 2^63, which int64_t can't hold, so the result is
  // clamped. The next case comes to 2^63 - 1 exactly and needs no clamping.
  wider_than_i64.widen_first(-2);
  wider_than_i64.widen_last(std::numeric_limits<int64_t>::max() - 1);
  EXPECT_EQ(wider_than_i64.duration(), std::numeric_limits<int64_t>::max());
  Inventory just_fits;
  just_fits.widen_first(-1);
  just_fits.widen_last(std::numeric_limits<int64_t>::max() - 1);
  EXPECT_EQ(just_fits.duration(), std::numeric_limits<int64_t>::max());
}

TEST(InventoryTest, ChunksAreKeptPerTrackInStreamOrder) {
  Inventory inventory;
  const TrackHandle a = make_handle(1, 4);
  const TrackHandle b = make_handle(2, 4);
  // One entry is altered and pushed three times, so the offsets 10 and 30 below come out right
  // only if each push keeps a copy of its own.
  ChunkEntry entry;
  entry.header.handle = a;
  entry.times_offset = 10;
  inventory.push_chunk(entry);
  entry.header.handle = b;
  entry.times_offset = 20;
  inventory.push_chunk(entry);
  entry.header.handle = a;
  entry.times_offset = 30;
  inventory.push_chunk(entry);
  const std::vector<ChunkEntry>* chunks = inventory.chunks_of(a);
  ASSERT_NE(chunks, nullptr);
  ASSERT_EQ(chunks->size(), 2u);
  EXPECT_EQ((*chunks)[0].times_offset, 10u);
  EXPECT_EQ((*chunks)[1].times_offset, 30u);
  EXPECT_EQ(inventory.chunks_of(b)->size(), 1u);
  TrackHandle flagged = a;
  flagged._unused1 = 1;
  EXPECT_EQ(inventory.chunks_of(flagged), nullptr) << "handles differ in any of their fields";
}

// Many tracks, some sharing an id at another size or an id a multiple of the
// handle table's slots apart, their records interleaved: every track keeps
// its own records in stream order, and a list found early stays where it was
// while thousands of tracks are added after it.
TEST(InventoryTest, ChunkListsOfManyTracksStayPutAndApart) {
  Inventory inventory;
  std::vector<TrackHandle> handles;
  for (uint32_t id = 1; id <= 3000; ++id) {
    handles.push_back(make_handle(id, 8));
    if (id % 100 == 0) handles.push_back(make_handle(id, 16));
    if (id % 500 == 0) handles.push_back(make_handle(id << 16, 8));
  }
  const auto push = [&](size_t track, uint64_t round) {
    ChunkEntry entry;
    entry.header.handle = handles[track];
    // The offset names both the track and the round: track 7 in round 2 gives 72. Rounds stay
    // below 10, so no two pushes share an offset.
    entry.times_offset = track * 10 + round;
    inventory.push_chunk(entry);
  };
  push(0, 0);  // the first round's record of track 0, before every other track
  const std::vector<ChunkEntry>* first = inventory.chunks_of(handles[0]);
  ASSERT_NE(first, nullptr);
  for (uint64_t round = 0; round < 3; ++round) {
    // Round 0 reaches every track, round 1 every second and round 2 every third, so the lists
    // differ in length. Track 3 gets rounds 0 and 2, track 4 rounds 0 and 1, track 6 all three.
    // Round 0 starts at track 1 because track 0 already has its record.
    for (size_t track = round == 0 ? 1 : 0; track < handles.size(); track += round + 1) {
      push(track, round);
    }
  }
  EXPECT_EQ(inventory.chunks_of(handles[0]), first);
  for (size_t track = 0; track < handles.size(); ++track) {
    const std::vector<ChunkEntry>* chunks = inventory.chunks_of(handles[track]);
    ASSERT_NE(chunks, nullptr) << track;
    std::vector<uint64_t> offsets;
    for (const ChunkEntry& chunk : *chunks) {
      EXPECT_EQ(chunk.header.handle, handles[track]);
      offsets.push_back(chunk.times_offset);
    }
    std::vector<uint64_t> expected;
    for (uint64_t round = 0; round < 3; ++round) {
      // Mirrors the step of the pushing loop: a track took part in a round when its index is a
      // multiple of round + 1. Track 4 thus expects 40 and 41.
      if (track % (round + 1) == 0) expected.push_back(track * 10 + round);
    }
    EXPECT_EQ(offsets, expected) << track;
  }
  EXPECT_EQ(inventory.chunks_of(make_handle(3001, 8)), nullptr);
  EXPECT_EQ(inventory.chunks_of(make_handle(2 << 16, 16)), nullptr);
}

PayloadEntry payload(TrackHandle handle, int64_t time, uint8_t index, uint64_t offset) {
  PayloadEntry entry;
  entry.header.handle = handle;
  entry.header.time = time;
  entry.header.index = index;
  // The offset is the label by which a test recognises the entry that a lookup returns.
  entry.bytes_offset = offset;
  return entry;
}

// The lookup finds the n-th payload of each (handle, time, index) in stream
// order as its occurrence n, the first as occurrence 0; a key that differs in
// any one field (the handle's size_of included) is another key.
TEST(InventoryTest, PayloadsAreFoundByKeyAndOccurrence) {
  const TrackHandle a = make_handle(1, 16);
  const TrackHandle a_other_size = make_handle(1, 20);
  const TrackHandle b = make_handle(2, 16);
  Inventory inventory;
  inventory.push_payload(payload(a, 5, 0, 100));
  inventory.push_payload(payload(a, 5, 1, 200));
  inventory.push_payload(payload(a, 5, 0, 300));  // the same key again
  inventory.push_payload(payload(b, 5, 0, 400));
  inventory.push_payload(payload(a, -5, 0, 500));
  inventory.push_payload(payload(a_other_size, 5, 0, 600));
  inventory.push_payload(payload(b, 5, 0, 700));  // the same key again
  EXPECT_EQ(inventory.payloads().size(), 7u) << "every entry is kept";

  struct Case {
    TrackHandle handle;
    int64_t time;
    uint8_t index;
    // No payload above is pushed with offset 0, which leaves that value free to mean that nothing
    // should be found.
    uint64_t offset;  // 0: none
    uint32_t occurrence = 0;
  };
  const Case cases[] = {
      {a, 5, 0, 100},
      {a, 5, 0, 300, 1},
      {a, 5, 0, 0, 2},
      {a, 5, 1, 200},
      {a, 5, 1, 0, 1},
      {b, 5, 0, 400},
      {b, 5, 0, 700, 1},
      {a, -5, 0, 500},
      {a_other_size, 5, 0, 600},
      {a, 5, 2, 0},
      {a, 6, 0, 0},
      {b, -5, 0, 0},
      {make_handle(3, 16), 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.handle.id << "/" << c.handle.size_of << " at " << c.time
                                    << " index " << int{c.index} << " occurrence " << c.occurrence);
    const PayloadEntry* found = inventory.find_payload(c.handle, c.time, c.index, c.occurrence);
    if (c.offset == 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->bytes_offset, c.offset);
    }
  }
  // The count covers one exact key: the entries at offsets 100 and 300 make two, while those of
  // other times, indices or sizes are left out.
  EXPECT_EQ(inventory.payload_count(a, 5, 0), 2u);
  EXPECT_EQ(inventory.payload_count(a, 5, 1), 1u);
  EXPECT_EQ(inventory.payload_count(a, 6, 0), 0u);
}

TEST(InventoryTest, RangeOverBlocks) {
  const Inventory inventory = with_blocks({{0, 9}, {10, 19}, {20, 29}});
  struct Case {
    TimeRange range;
    std::pair<size_t, size_t> blocks;
  };
  // Both ends of a range are inclusive, as are those of a block: 9..10 touches the last instant of
  // block 0 and the first of block 1, so it selects both. Ranges wholly before or after the blocks
  // select nothing.
  const Case cases[] = {
      {{15, 15}, {1, 2}}, {{9, 10}, {0, 2}},  {{30, 40}, {0, 0}},
      {{-5, -1}, {0, 0}}, {{-5, 0}, {0, 1}},  {{0, 29}, {0, 3}},
      {{5, 25}, {0, 3}},  {{20, 20}, {2, 3}}, {{19, 20}, {1, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selected(inventory, c.range), c.blocks) << c.range.start << ".." << c.range.end;
  }
  EXPECT_EQ(selected(Inventory(), {0, 100}), (std::pair<size_t, size_t>{0, 0}));
}

TEST(InventoryTest, LowerBoundTakesTheFirstOfEqualEnds) {
  // Three blocks end at 9. The search must settle on the first of them, index 1, because the
  // selection runs forward from there: starting at a later one would lose blocks that also cover
  // time 9.
  const Inventory inventory = with_blocks({{0, 5}, {1, 9}, {2, 9}, {3, 9}, {10, 12}});
  const BlockSearch search = blocks_lower_bound(inventory.blocks(), 9);
  EXPECT_TRUE(search.found);
  EXPECT_EQ(search.index, 1u);
  EXPECT_EQ(selected(inventory, {9, 9}), (std::pair<size_t, size_t>{1, 4}));
  // Time 13 lies past the last end, 12, so no block qualifies; an empty list gives the same
  // answer.
  EXPECT_FALSE(blocks_lower_bound(inventory.blocks(), 13).found);
  EXPECT_FALSE(blocks_lower_bound({}, 0).found);
}

// Out of order, the bisection still ends within the list and the walk gives
// a contiguous selection: for the ends 60, 5, 80, -5, 30 and the time 10 it
// settles on the block ending at 80.
TEST(InventoryTest, UnorderedBlocksGiveAContiguousSelection) {
  const Inventory inventory = with_blocks({{50, 60}, {0, 5}, {70, 80}, {-10, -5}, {20, 30}});
  // Halving the list tries index 2 first (80 is not below 10), then index 1 (5 is below 10), and
  // so ends at 2.
  const BlockSearch search = blocks_lower_bound(inventory.blocks(), 10);
  EXPECT_TRUE(search.found);
  EXPECT_EQ(search.index, 2u);
  // The walk stops at the first block that starts after the range. Block 2 starts at 70, past 40,
  // so nothing is selected, although 20..30 further on lies within the range. Up to 75, blocks 2
  // to 4 all start in time and are taken, even -10..-5, which lies outside the range.
  EXPECT_EQ(selected(inventory, {10, 40}), (std::pair<size_t, size_t>{0, 0}));
  EXPECT_EQ(selected(inventory, {10, 75}), (std::pair<size_t, size_t>{2, 5}));
}

}  // namespace
}  // namespace tamsil
