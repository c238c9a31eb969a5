/*
 * Records which tracks each block holds as compact spans, and turns these into per-track block
 * lists. note() either extends the last span or files its blocks under their tracks and opens a
 * new one. index() does the same filing for the span still open, with end marks that keep blocks
 * from being filed twice. runs_of() needs no indexing, since it searches the spans directly.
 */
#include "stream/replay/block_layouts.hpp"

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
  // The view points into runs_, so storing a new layout may invalidate it.
  return std::span<const BlockRun>(runs_).subspan(layout.first_run, layout.run_count);
}

// `block_runs` must not be a view of runs_, which may grow here.
size_t BlockLayouts::layout_for(std::span<const BlockRun> block_runs) {
  const size_t latest = std::min(layouts_.size(), kLayoutsCompared);
  for (size_t back = 1; back <= latest; ++back) {
    const size_t candidate = layouts_.size() - back;
    if (same_runs(runs(layouts_[candidate]), block_runs)) return candidate;
  }
  Layout layout{runs_.size(), block_runs.size(), shares_.size(), 0};
  runs_.insert(runs_.end(), block_runs.begin(), block_runs.end());
  // Runs of A with 2 samples, B with 1 and A with 3 become two shares: A with 5 per block and B
  // with 1.
  for (const BlockRun& run : block_runs) {
    const uint32_t slot = track_blocks_.slot_of(run.handle);
    // Taken anew for each run, because push_back may move the shares. Starting at this layout's
    // first share keeps the counts of earlier layouts apart.
    const auto first = shares_.begin() + static_cast<std::ptrdiff_t>(layout.first_share);
    const auto same =
        std::find_if(first, shares_.end(), [&](const Share& s) { return s.slot == slot; });
    if (same != shares_.end()) {
      same->per_block += run.count;  // a track in several runs of the block
    } else {
      shares_.push_back(Share{slot, run.count});
    }
  }
  layout.share_count = shares_.size() - layout.first_share;
  layouts_.push_back(layout);
  return layouts_.size() - 1;
}

void BlockLayouts::track_last_span() {
  if (spans_.empty()) return;
  const Span& span = spans_.back();
  // The span may have grown since it was last filed: with blocks 10 to 14 and tracked_end_ at 12,
  // only 12 to 14 are added.
  const size_t from = std::max(tracked_end_, span.first_block);
  const size_t end = span.first_block + span.block_count;
  if (from >= end) return;
  const Layout& layout = layouts_[span.layout];
  for (size_t i = layout.first_share; i < layout.first_share + layout.share_count; ++i) {
    track_blocks_.list(shares_[i].slot).add(from, end - from, shares_[i].per_block);
  }
  tracked_end_ = end;
}

void BlockLayouts::mark_unlaid(size_t end) {
  if (end <= classified_end_) return;
  // With classified_end_ at 5, noting block 8 puts blocks 5, 6 and 7 here.
  unlaid_.add(classified_end_, end - classified_end_, 0);
  classified_end_ = end;
}

// `block_count` must not reach past blocks still to be noted, since they would be listed as having
// no layout.
void BlockLayouts::index(size_t block_count) {
  mark_unlaid(block_count);
  track_last_span();
}

void BlockLayouts::note(size_t block, std::span<const BlockRun> block_runs) {
  TAMSIL_CHECK(spans_.empty() || block >= spans_.back().first_block + spans_.back().block_count,
               "block layouts noted out of order");
  if (!spans_.empty()) {
    Span& last = spans_.back();
    // Only the block right after the span extends it; after a gap a new span starts, even with the
    // same layout.
    if (last.first_block + last.block_count == block &&
        same_runs(runs(layouts_[last.layout]), block_runs)) {
      ++last.block_count;
      classified_end_ = block + 1;
      return;
    }
  }
  track_last_span();  // it can grow no more
  mark_unlaid(block);
  classified_end_ = block + 1;
  spans_.push_back(Span{block, 1, layout_for(block_runs)});
}

std::optional<std::span<const BlockRun>> BlockLayouts::runs_of(size_t block) const {
  // The last span that starts at or before the block.
  const auto after =
      std::upper_bound(spans_.begin(), spans_.end(), block,
                       [](size_t wanted, const Span& span) { return wanted < span.first_block; });
  if (after == spans_.begin()) return std::nullopt;
  const Span& span = *(after - 1);
  // With spans over blocks 0 to 2 and 5 to 6, block 4 finds the first span but lies past its end.
  if (block >= span.first_block + span.block_count) return std::nullopt;
  return runs(layouts_[span.layout]);
}

void block_runs(std::span<const TrackHandle> keys, std::vector<BlockRun>& out) {
  // Empty keys therefore leave no runs, and the vector's storage is reused.
  out.clear();
  for (size_t i = 0; i < keys.size();) {
    size_t end = i + 1;
    while (end < keys.size() && keys[end] == keys[i]) ++end;
    out.push_back(BlockRun{keys[i], static_cast<uint32_t>(end - i)});
    i = end;
  }
}

}  // namespace tamsil
