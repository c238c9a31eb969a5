// Block layouts: each noted block answers with its own runs, blocks never
// noted with none, and repeated layouts are stored once; each track's list
// of blocks and the list of blocks without a layout agree with the blocks
// noted, whenever they are brought up to date.
#include "stream/replay/block_layouts.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tamsil {
namespace {

const TrackHandle kA = make_handle(1, 4);
const TrackHandle kB = make_handle(2, 8);

std::vector<BlockRun> layout(int kind) {
  switch (kind) {
    case 0:
      return {{kA, 1}, {kB, 1}};
    case 1:
      return {{kA, 2}};
    case 2:
      return {{kB, 1}, {kA, 1}};
    default:
      return {{kA, 1}, {kB, 1}, {kA, 2}};
  }
}

bool same(std::span<const BlockRun> a, const std::vector<BlockRun>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].handle == b[i].handle) || a[i].count != b[i].count) return false;
  }
  return true;
}

TEST(BlockLayoutsTest, EachBlockAnswersWithItsOwnRuns) {
  BlockLayouts layouts;
  // Blocks 0..99 alternate between two layouts in runs of ten; block 100 and
  // 101 are never noted; 102..105 have a third layout, then the first again.
  std::vector<int> kind_of(106, -1);
  for (size_t b = 0; b < 100; ++b) kind_of[b] = (b / 10) % 2;
  for (size_t b = 102; b < 106; ++b) kind_of[b] = b < 105 ? 2 : 0;
  for (size_t b = 0; b < kind_of.size(); ++b) {
    if (kind_of[b] >= 0) layouts.note(b, layout(kind_of[b]));
  }
  for (size_t b = 0; b < kind_of.size() + 3; ++b) {
    SCOPED_TRACE(b);
    const auto runs = layouts.runs_of(b);
    if (b >= kind_of.size() || kind_of[b] < 0) {
      EXPECT_FALSE(runs.has_value());
      continue;
    }
    ASSERT_TRUE(runs.has_value());
    EXPECT_TRUE(same(*runs, layout(kind_of[b])));
  }
  EXPECT_EQ(layouts.layout_count(), 3u) << "a layout seen again is stored once";
}

TEST(BlockLayoutsTest, RunsAreTheKeysEqualNeighbours) {
  std::vector<BlockRun> runs;
  block_runs(std::vector<TrackHandle>{kA, kA, kB, kA}, runs);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(same(runs, {{kA, 2}, {kB, 1}, {kA, 1}}));
  block_runs(std::vector<TrackHandle>{}, runs);
  EXPECT_TRUE(runs.empty());
}

// (block, samples) of every block a list holds, in order.
using Listed = std::vector<std::pair<size_t, uint32_t>>;

Listed listed(const BlockList* list) {
  Listed out;
  if (list == nullptr) return out;
  for (BlockListCursor at(*list, 0, list->size()); !at.done(); at.advance()) {
    out.emplace_back(at.block(), at.per_block());
  }
  return out;
}

// The lists the noted kinds give for blocks [0, end): a track's blocks with
// its samples in each, or (for `unlaid`) the blocks never noted.
Listed expected(const std::vector<int>& kind_of, size_t end, const TrackHandle* track) {
  Listed out;
  for (size_t b = 0; b < end; ++b) {
    const int kind = b < kind_of.size() ? kind_of[b] : -1;
    if (track == nullptr) {
      if (kind < 0) out.emplace_back(b, 0);
      continue;
    }
    if (kind < 0) continue;
    uint32_t held = 0;
    for (const BlockRun& run : layout(kind)) held += run.handle == *track ? run.count : 0;
    if (held > 0) out.emplace_back(b, held);
  }
  return out;
}

TEST(BlockLayoutsTest, TracksListTheBlocksThatHoldThemWheneverIndexed) {
  // Runs of one layout, layouts that come back, a track in two runs of a
  // block (kind 3), blocks never noted between and after.
  std::vector<int> kind_of(130, -1);
  for (size_t b = 0; b < 100; ++b) kind_of[b] = static_cast<int>((b / 10) % 2);
  for (size_t b = 102; b < 106; ++b) kind_of[b] = b < 105 ? 2 : 0;
  for (size_t b = 106; b < 120; ++b) kind_of[b] = b % 3 == 0 ? 3 : 1;
  kind_of[110] = -1;
  for (size_t step : {size_t{1}, size_t{7}, size_t{40}, size_t{200}}) {
    SCOPED_TRACE(step);
    BlockLayouts layouts;
    for (size_t b = 0; b < kind_of.size(); ++b) {
      if (kind_of[b] >= 0) layouts.note(b, layout(kind_of[b]));
      if ((b + 1) % step != 0 && b + 1 != kind_of.size()) continue;
      layouts.index(b + 1);
      SCOPED_TRACE(b);
      EXPECT_EQ(listed(layouts.track_blocks().list_of(kA)), expected(kind_of, b + 1, &kA));
      EXPECT_EQ(listed(layouts.track_blocks().list_of(kB)), expected(kind_of, b + 1, &kB));
      EXPECT_EQ(listed(&layouts.unlaid()), expected(kind_of, b + 1, nullptr));
    }
  }
}

}  // namespace
}  // namespace tamsil
