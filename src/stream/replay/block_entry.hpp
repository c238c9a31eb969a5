// Reading compressed blocks back: the header with the stream offsets of the
// three arrays, their loads, and the cutting of a block into per-track items.
//
// Loads check every length read from the stream before they allocate (see
// compressed_array.hpp): keys and times must decompress to exactly 8 bytes per
// sample, the data to exactly the stated data length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_source.hpp"
#include "stream/format/compressed_array.hpp"
#include "stream/format/compressed_block.hpp"
#include "stream/replay/block_layouts.hpp"
#include "stream/replay/replay_item.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {

struct BlockEntry {
  BlockHeader header;
  uint64_t keys_offset = 0;   // right after the header
  uint64_t times_offset = 0;  // keys_offset + k
  uint64_t data_offset = 0;   // times_offset + t

  // k + t + d: the bytes that follow the header.
  uint64_t stored_length() const;

  Result<std::vector<TrackHandle>> load_keys(ByteSource& source, BufferPool<uint8_t>& pool) const;
  Result<std::vector<int64_t>> load_times(ByteSource& source, BufferPool<uint8_t>& pool) const;
  Result<std::vector<uint8_t>> load_data(ByteSource& source, BufferPool<uint8_t>& pool) const;
  // The same into scratch.times and scratch.data (compressed_array.hpp);
  // a reading pass reads the keys through BlockKeys.
  Status read_times(ByteSource& source, ReadScratch& scratch) const;
  Status read_data(ByteSource& source, ReadScratch& scratch) const;
};

// Reads the 36 header bytes at the source's position ("I/O error" with the
// cause when it cannot) and returns the entry, with offsets counted from the
// position after them.
Result<BlockEntry> read_block_header(ByteSource& source);

// Hands a decoded block to `handler` as one DataItem per run of consecutive
// keys equal in all four fields (keys A, A, B, A give three items), with the
// run's times and its samples' bytes; data beyond the last run is ignored.
// Before any item is handed on, keys and times must be equally many and the
// runs must fit within `data`, else "Recording corrupt". The first handler
// error ends the walk and is returned.
//
// `next_run` is the index of the first run to hand on, and is advanced past
// each run the handler accepts: after a handler error it names the run that
// failed, so that a later call resumes there. `runs` receives the block's
// runs (block_runs), found once for the check and the handing, once keys
// and times are equally many.
Status group_by_track(std::span<const TrackHandle> keys, std::span<const int64_t> times,
                      std::span<const uint8_t> data, ItemHandler& handler, size_t& next_run,
                      std::vector<BlockRun>& runs);
// The same for runs found already (those of `times.size()` keys), through
// the handler's handle_runs: "Recording corrupt" unless they fit within
// `times` and `data`.
Status hand_runs(std::span<const BlockRun> runs, std::span<const int64_t> times,
                 std::span<const uint8_t> data, ItemHandler& handler, size_t& next_run);
// The same, with runs of its own.
Status group_by_track(std::span<const TrackHandle> keys, std::span<const int64_t> times,
                      std::span<const uint8_t> data, ItemHandler& handler, size_t& next_run);

}  // namespace tamsil
