// A track's list of blocks: runs of consecutive blocks with equal samples
// merge; positions, the blocks at them and the samples between them agree
// with the blocks added one by one.
#include "stream/replay/track_blocks.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tamsil {
namespace {

// The index of an entry in kBlocks is the position its block must have in the list, so the table
// has to stay in ascending block order.
struct Added {
  size_t block;
  uint32_t per_block;
};

// Blocks 3..5 with 1 sample, 6..7 with 2, 20, 21..23 with 1, 40 with 5.
const Added kBlocks[] = {{3, 1},  {4, 1},  {5, 1},  {6, 2},  {7, 2},
                         {20, 1}, {21, 1}, {22, 1}, {23, 1}, {40, 5}};

// The arguments of add are the first block, the number of blocks and the samples in each block.
BlockList list_of_blocks() {
  BlockList list;
  list.add(3, 3, 1);
  list.add(6, 2, 2);
  list.add(20, 1, 1);
  list.add(21, 3, 1);  // merges with the block before
  list.add(30, 0, 9);  // nothing
  list.add(40, 1, 5);
  return list;
}

TEST(TrackBlocksTest, RunsOfEqualBlocksMerge) {
  const BlockList list = list_of_blocks();
  // The runs are 3..5, 6..7, 20..23 and 40. Block 6 follows 5 directly but holds 2 samples instead
  // of 1, so it starts a new run.
  EXPECT_EQ(list.runs().size(), 4u);
  EXPECT_EQ(list.size(), std::size(kBlocks));
}

TEST(TrackBlocksTest, PositionsBlocksAndSamplesAgreeWithTheBlocksAdded) {
  const BlockList list = list_of_blocks();
  for (size_t p = 0; p < std::size(kBlocks); ++p) EXPECT_EQ(list.block_at(p), kBlocks[p].block);
  for (size_t block = 0; block < 45; ++block) {
    size_t first_after = std::size(kBlocks);
    // Walking down leaves the lowest position whose block is not before `block`: 8 lies in a gap
    // and gives position 5, block 20. For 41 to 44 nothing matches and the size, 10, stays.
    for (size_t p = std::size(kBlocks); p-- > 0;) {
      if (kBlocks[p].block >= block) first_after = p;
    }
    EXPECT_EQ(list.position_of(block), first_after) << block;
  }
  for (size_t from = 0; from <= std::size(kBlocks); ++from) {
    // `to` also runs below `from`, where the sum is 0, and one past the size, where it stops at
    // the last block. From 2 to 6 gives 1 + 2 + 2 + 1 = 6.
    for (size_t to = 0; to <= std::size(kBlocks) + 1; ++to) {
      uint64_t samples = 0;
      for (size_t p = from; p < to && p < std::size(kBlocks); ++p) samples += kBlocks[p].per_block;
      EXPECT_EQ(list.samples_between(from, to), samples) << from << ".." << to;
    }
  }
}

TEST(TrackBlocksTest, ACursorWalksTheBlocksBetweenTwoBlocks) {
  const BlockList list = list_of_blocks();
  for (size_t first = 0; first < 45; first += 3) {
    // `end` is exclusive and starts at `first`, so empty ranges are walked too. Blocks 21 to 26
    // enter the run 20..23 in its middle.
    for (size_t end = first; end < 45; end += 5) {
      std::vector<size_t> walked;
      std::vector<uint32_t> held;
      for (BlockListCursor at = blocks_between(list, first, end); !at.done(); at.advance()) {
        // The cursor's position counts from the start of the list, not from `first`.
        EXPECT_EQ(list.block_at(at.position()), at.block());
        walked.push_back(at.block());
        held.push_back(at.per_block());
      }
      std::vector<size_t> want;
      std::vector<uint32_t> want_held;
      for (const Added& added : kBlocks) {
        if (added.block < first || added.block >= end) continue;
        want.push_back(added.block);
        want_held.push_back(added.per_block);
      }
      EXPECT_EQ(walked, want) << first << ".." << end;
      EXPECT_EQ(held, want_held) << first << ".." << end;
    }
  }
  EXPECT_TRUE(BlockListCursor().done());
  EXPECT_TRUE(blocks_between(BlockList(), 0, 100).done());
}

TEST(TrackBlocksTest, EachTrackHasAListOfItsOwn) {
  TrackBlocks tracks;
  const TrackHandle a = make_handle(1, 4);
  const TrackHandle b = make_handle(1, 8);  // another size: another track
  const uint32_t slot_a = tracks.slot_of(a);
  EXPECT_EQ(tracks.slot_of(a), slot_a);
  // Looking a track up does not create its list; slot_of does.
  EXPECT_EQ(tracks.list_of(b), nullptr);
  tracks.list(tracks.slot_of(b)).add(7, 1, 1);
  // The slot taken for `a` must still lead to its list after `b` got one.
  tracks.list(slot_a).add(0, 2, 1);
  ASSERT_NE(tracks.list_of(b), nullptr);
  EXPECT_EQ(tracks.list_of(a)->size(), 2u);
  EXPECT_EQ(tracks.list_of(b)->block_at(0), 7u);
}

}  // namespace
}  // namespace tamsil
