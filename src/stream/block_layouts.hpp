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
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

 private:
  struct Layout {
    size_t first_run;  // in runs_
    size_t run_count;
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

  std::vector<BlockRun> runs_;
  std::vector<Layout> layouts_;
  std::vector<Span> spans_;  // by first block, ascending
};

// The runs of equal keys of a block's keys, in order.
void block_runs(std::span<const TrackHandle> keys, std::vector<BlockRun>& out);

}  // namespace tamsil
