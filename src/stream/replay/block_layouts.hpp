// BlockLayouts: which tracks each compressed block holds, as the reading pass
// found them, so that queries over blocks need not decompress a block's keys
// to learn it.
//
// A block's layout is its runs of equal keys in block order (the items the
// reading pass handed on): each run's handle and number of samples. Blocks
// of a live recording mostly repeat the layout of the blocks before them (the
// same tracks sampled every frame), so consecutive blocks with one layout are
// kept as one span, and a layout equal to one of the last few stored is
// stored once. A block whose keys were never read (a pass without a handler)
// has no layout.
//
// A layout is noted only for a block whose times all lie within the smallest
// and largest time its header states, so that a query may take a block whose
// stated span lies inside its range as holding its samples whole.
//
// The layouts also give, per track, the list of blocks that hold it
// (track_blocks.hpp), and the list of blocks without a layout. Both are
// brought up to date by index(block_count), which a query calls first; until
// then they may lack the latest blocks. Each layout names its tracks and
// their samples per block once, so that indexing costs one step per track of
// each span of blocks, not per block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stream/replay/track_blocks.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {

struct BlockRun {
  TrackHandle handle{};
  uint32_t count = 0;  // samples
};

class BlockLayouts {
 public:
  // Notes the runs of block `block`; blocks are noted in increasing order.
  void note(size_t block, std::span<const BlockRun> runs);
  // The runs of block `block`, or nothing when its layout is not known.
  std::optional<std::span<const BlockRun>> runs_of(size_t block) const;

  size_t layout_count() const { return layouts_.size(); }

  // Brings the lists below up to date with blocks [0, block_count): the
  // blocks among them never noted have no layout.
  void index(size_t block_count);
  // The blocks that hold each track, as of the last index().
  const TrackBlocks& track_blocks() const { return track_blocks_; }
  // The blocks without a layout, as of the last index() (per_block 0).
  const BlockList& unlaid() const { return unlaid_; }

 private:
  struct Layout {
    size_t first_run;  // in runs_
    size_t run_count;
    size_t first_share;  // in shares_
    size_t share_count;
  };
  // A track of a layout and its samples in each block of that layout.
  struct Share {
    uint32_t slot;  // in track_blocks_
    uint32_t per_block;
  };
  struct Span {
    size_t first_block;
    size_t block_count;
    size_t layout;
  };
  // How many of the latest layouts a new block's runs are compared with.
  static constexpr size_t kLayoutsCompared = 4;

  std::span<const BlockRun> runs(const Layout& layout) const;
  // The stored layout equal to `runs` among the latest few, or a new one.
  size_t layout_for(std::span<const BlockRun> runs);

  // Adds the blocks of the last span from tracked_end_ on to its tracks' lists.
  void track_last_span();
  // Marks blocks [classified_end_, end) as without a layout.
  void mark_unlaid(size_t end);

  std::vector<BlockRun> runs_;
  std::vector<Share> shares_;
  std::vector<Layout> layouts_;
  std::vector<Span> spans_;  // by first block, ascending
  TrackBlocks track_blocks_;
  BlockList unlaid_;
  size_t tracked_end_ = 0;     // blocks before it are in their tracks' lists
  size_t classified_end_ = 0;  // blocks before it are noted or in unlaid_
};

// The runs of equal keys of a block's keys, in order.
void block_runs(std::span<const TrackHandle> keys, std::vector<BlockRun>& out);

}  // namespace tamsil
