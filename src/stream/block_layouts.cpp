/*
 * Keeps the run lists of blocks in three flat tables: spans name a layout, and a layout names a
 * range of one shared run array. note() grows the last span or appends a new one, getting its
 * layout from layout_for(), and runs_of() goes the other way by binary search. That search needs
 * the spans sorted, which is why blocks must be noted in increasing order.
 */
#include "stream/block_layouts.hpp"

#include <algorithm>

#include "common/fault.hpp"

namespace tamsil {

namespace {

bool same_runs(std::span<const BlockRun> a, std::span<const BlockRun> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const BlockRun& x, const BlockRun& y) {
                      return x.handle == y.handle && x.count == y.count;
                    });
}

}  // namespace

std::span<const BlockRun> BlockLayouts::runs(const Layout& layout) const {
  return std::span<const BlockRun>(runs_).subspan(layout.first_run, layout.run_count);
}

size_t BlockLayouts::layout_for(std::span<const BlockRun> block_runs) {
  const size_t latest = std::min(layouts_.size(), kLayoutsCompared);
  for (size_t back = 1; back <= latest; ++back) {
    const size_t candidate = layouts_.size() - back;
    if (same_runs(runs(layouts_[candidate]), block_runs)) return candidate;
  }
  // The size is taken before the insert below, so it is the index of the first new run: with 5
  // runs stored and 2 new ones, the layout is {5, 2}.
  layouts_.push_back(Layout{runs_.size(), block_runs.size()});
  runs_.insert(runs_.end(), block_runs.begin(), block_runs.end());
  return layouts_.size() - 1;
}

void BlockLayouts::note(size_t block, std::span<const BlockRun> block_runs) {
  TAMSIL_CHECK(spans_.empty() || block >= spans_.back().first_block + spans_.back().block_count,
               "block layouts noted out of order");
  if (!spans_.empty()) {
    Span& last = spans_.back();
    // A gap in the block numbers starts a new span even when the runs are equal, so that runs_of()
    // still finds nothing for the skipped blocks.
    if (last.first_block + last.block_count == block &&
        same_runs(runs(layouts_[last.layout]), block_runs)) {
      ++last.block_count;
      return;
    }
  }
  spans_.push_back(Span{block, 1, layout_for(block_runs)});
}

// The result points into runs_, so it must not be used after a later note(), which may reallocate
// that array.
std::optional<std::span<const BlockRun>> BlockLayouts::runs_of(size_t block) const {
  // The last span that starts at or before the block.
  const auto after =
      std::upper_bound(spans_.begin(), spans_.end(), block,
                       [](size_t wanted, const Span& span) { return wanted < span.first_block; });
  if (after == spans_.begin()) return std::nullopt;
  const Span& span = *(after - 1);
  // A span with first block 4 and count 3 covers blocks 4 to 6; block 7 falls behind it and has no
  // layout.
  if (block >= span.first_block + span.block_count) return std::nullopt;
  return runs(layouts_[span.layout]);
}

void block_runs(std::span<const TrackHandle> keys, std::vector<BlockRun>& out) {
  out.clear();
  for (size_t i = 0; i < keys.size();) {
    size_t end = i + 1;
    while (end < keys.size() && keys[end] == keys[i]) ++end;
    // Keys A A B A give (A,2), (B,1), (A,1): a handle that returns later gets a run of its own.
    out.push_back(BlockRun{keys[i], static_cast<uint32_t>(end - i)});
    i = end;
  }
}

}  // namespace tamsil
