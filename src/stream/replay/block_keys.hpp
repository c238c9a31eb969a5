// BlockKeys: the keys of the compressed block a reading pass read last and
// their runs (block_runs), with the stored bytes they were decompressed from.
//
// Consecutive blocks most often store the same keys: every frame of a live
// recording holds the same tracks in the same order. Equal stored bytes
// decompress to equal keys, so a block whose stored keys equal the last
// block's is neither decompressed nor grouped again; its stored bytes are
// still read and checked as every block's are.
#pragma once

#include <span>
#include <vector>

#include "common/result.hpp"
#include "platform/pages.hpp"
#include "stream/byte_source.hpp"
#include "stream/replay/block_entry.hpp"

namespace tamsil {

class BlockKeys {
 public:
  // The keys of `block` and their runs, its stored bytes passing through
  // `stored`. On failure nothing is held, and the next read decompresses.
  Status read(const BlockEntry& block, ByteSource& source, platform::PagedVector<uint8_t>& stored);

  std::span<const TrackHandle> keys() const { return keys_.span(); }
  std::span<const BlockRun> runs() const { return runs_; }
  // How many blocks' keys were decompressed.
  uint64_t decoded() const { return decoded_; }

 private:
  bool held_ = false;
  platform::PagedVector<uint8_t> stored_;  // what keys_ was decompressed from
  platform::PagedVector<TrackHandle> keys_;
  std::vector<BlockRun> runs_;
  uint64_t decoded_ = 0;
};

}  // namespace tamsil
