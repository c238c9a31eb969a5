// Block layouts: each noted block answers with its own runs, blocks never
// noted with none, and repeated layouts are stored once.
#include "stream/block_layouts.hpp"

#include <gtest/gtest.h>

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
    default:
      return {{kB, 1}, {kA, 1}};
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

}  // namespace
}  // namespace tamsil
