/*
 * Keeps each track's blocks as a sorted vector of runs and answers position and count questions by
 * bisection over them. BlockList::add() stores running totals in each new run, so a lookup needs a
 * single run and one multiplication. blocks_between() turns block numbers into list positions and
 * hands them to a cursor, which walks them run by run. TrackBlocks maps a handle to an index into
 * its vector of lists.
 */
#include "stream/replay/track_blocks.hpp"

#include <algorithm>

#include "common/fault.hpp"

namespace tamsil {

void BlockList::add(size_t first_block, size_t count, uint32_t per_block) {
  if (count == 0) return;
  if (!runs_.empty()) {
    BlockSpanRun& last = runs_.back();
    // The bisections below need runs that ascend and do not overlap, so an earlier or repeated
    // block is refused here.
    TAMSIL_CHECK(first_block >= last.first_block + last.block_count,
                 "blocks added to a track's list out of order");
    // Only the last run ever grows, so no stored total of a later run can go stale.
    if (last.first_block + last.block_count == first_block && last.per_block == per_block) {
      last.block_count += count;
      return;
    }
    // With a run of blocks 0 to 2 holding one sample each, adding block 5 stores samples_before 3
    // and blocks_before 3.
    runs_.push_back(BlockSpanRun{first_block, count, per_block,
                                 last.samples_before + uint64_t{last.per_block} * last.block_count,
                                 last.blocks_before + last.block_count});
    return;
  }
  runs_.push_back(BlockSpanRun{first_block, count, per_block, 0, 0});
}

uint64_t BlockList::size() const {
  return runs_.empty() ? 0 : runs_.back().blocks_before + runs_.back().block_count;
}

uint64_t BlockList::position_of(size_t block) const {
  // The first run that ends after the block.
  const auto run = std::partition_point(runs_.begin(), runs_.end(), [&](const BlockSpanRun& r) {
    return r.first_block + r.block_count <= block;
  });
  if (run == runs_.end()) return size();
  // A block in a gap gets the next run's first position: with runs [0, 3) and [5, 7), block 4
  // gives 3 and block 6 gives 4.
  return run->blocks_before + (block > run->first_block ? block - run->first_block : 0);
}

size_t BlockList::run_at(uint64_t position) const {
  // The last run that starts at or before the position.
  const auto after = std::partition_point(runs_.begin(), runs_.end(), [&](const BlockSpanRun& r) {
    return r.blocks_before <= position;
  });
  // The first run starts at position 0, so on a list with runs the subtraction cannot wrap.
  return static_cast<size_t>(after - runs_.begin()) - 1;
}

size_t BlockList::block_at(uint64_t position) const {
  const BlockSpanRun& run = runs_[run_at(position)];
  return run.first_block + static_cast<size_t>(position - run.blocks_before);
}

uint64_t BlockList::samples_before(uint64_t position) const {
  // An exclusive end may equal size(), which no run holds, so the total is returned before
  // run_at() is asked.
  if (position >= size()) {
    return runs_.empty() ? 0
                         : runs_.back().samples_before +
                               uint64_t{runs_.back().per_block} * runs_.back().block_count;
  }
  const BlockSpanRun& run = runs_[run_at(position)];
  return run.samples_before + uint64_t{run.per_block} * (position - run.blocks_before);
}

uint64_t BlockList::samples_between(uint64_t from, uint64_t to) const {
  return to > from ? samples_before(to) - samples_before(from) : 0;
}

BlockListCursor::BlockListCursor(const BlockList& list, uint64_t from, uint64_t to)
    : list_(&list), position_(from), end_(std::min(to, list.size())) {
  if (done()) return;
  run_ = list.run_at(position_);
  const BlockSpanRun& run = list.runs()[run_];
  block_ = run.first_block + static_cast<size_t>(position_ - run.blocks_before);
}

BlockListCursor blocks_between(const BlockList& list, size_t first_block, size_t end_block) {
  return BlockListCursor(list, list.position_of(first_block), list.position_of(end_block));
}

uint32_t TrackBlocks::slot_of(const TrackHandle& handle) {
  const auto [found, added] = slots_.try_emplace(handle, static_cast<uint32_t>(lists_.size()));
  // Growing lists_ can move every list, so references from list() and pointers from list_of() do
  // not outlast the adding of a new track.
  if (added) lists_.emplace_back();
  return found->second;
}

const BlockList* TrackBlocks::list_of(const TrackHandle& handle) const {
  const auto found = slots_.find(handle);
  return found == slots_.end() ? nullptr : &lists_[found->second];
}

}  // namespace tamsil
