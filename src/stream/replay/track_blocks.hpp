// TrackBlocks: for every track, the compressed blocks that hold it and how
// many of its samples each holds, so that a query over a track visits only
// those blocks and a count adds up the blocks it takes whole without looking
// at them.
//
// A list of blocks is kept as runs of consecutive blocks that hold equally
// many samples each (a track sampled once in every block of a live recording
// is one run), each run with the samples and blocks of the runs before it. A
// block's position is its place within one list (0 for the list's first
// block). Blocks are added in increasing order and never removed, so the
// positions of a list never change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "stream/track_handle.hpp"

namespace tamsil {

struct BlockSpanRun {
  size_t first_block = 0;
  size_t block_count = 0;
  uint32_t per_block = 0;       // samples of the track in each block
  uint64_t samples_before = 0;  // in the runs before this one
  uint64_t blocks_before = 0;   // the position of first_block
};

class BlockList {
 public:
  // Adds blocks [first_block, first_block + count), each with `per_block`
  // samples; first_block lies at or after the end of the last run.
  void add(size_t first_block, size_t count, uint32_t per_block);

  std::span<const BlockSpanRun> runs() const { return runs_; }
  uint64_t size() const;  // blocks
  // The position of the first listed block at or after block `block`
  // (size() when there is none).
  uint64_t position_of(size_t block) const;
  // The samples of the blocks at positions [from, to).
  uint64_t samples_between(uint64_t from, uint64_t to) const;
  // The run that holds position `position` (< size()).
  size_t run_at(uint64_t position) const;
  // The block at position `position` (< size()).
  size_t block_at(uint64_t position) const;

 private:
  uint64_t samples_before(uint64_t position) const;

  std::vector<BlockSpanRun> runs_;
};

// Walks the blocks of a list at positions [from, to) in order.
class BlockListCursor {
 public:
  BlockListCursor() = default;
  BlockListCursor(const BlockList& list, uint64_t from, uint64_t to);

  bool done() const { return position_ >= end_; }
  size_t block() const { return block_; }
  uint64_t position() const { return position_; }
  uint32_t per_block() const { return list_->runs()[run_].per_block; }
  void advance() {
    ++position_;
    if (done()) return;
    const BlockSpanRun& run = list_->runs()[run_];
    if (position_ < run.blocks_before + run.block_count) {
      ++block_;
    } else {
      block_ = list_->runs()[++run_].first_block;
    }
  }

 private:
  const BlockList* list_ = nullptr;
  size_t run_ = 0;
  uint64_t position_ = 0;
  uint64_t end_ = 0;
  size_t block_ = 0;
};

// The blocks of `list` that lie in [first_block, end_block).
BlockListCursor blocks_between(const BlockList& list, size_t first_block, size_t end_block);

class TrackBlocks {
 public:
  // The number naming the list of `handle`, which is made empty when the
  // track has none yet.
  uint32_t slot_of(const TrackHandle& handle);
  BlockList& list(uint32_t slot) { return lists_[slot]; }
  // The blocks that hold `handle`; null when none does.
  const BlockList* list_of(const TrackHandle& handle) const;

 private:
  std::unordered_map<TrackHandle, uint32_t, TrackHandleHash> slots_;
  std::vector<BlockList> lists_;
};

}  // namespace tamsil
