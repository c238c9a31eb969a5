// ChunkLru: the decoded array records, compressed blocks and slices of blocks
// of a single replay's range queries, kept so that repeated queries over the
// same records decode each one once, within one bound for all. An array
// record is named by its track and the stream offset of its times, a block by
// the offset of its keys, a track's slice of blocks by the track and the keys'
// offset of the first block (the records' offsets differ, and a block's name
// has the zero handle, so no two names meet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "stream/replay/lru_map.hpp"
#include "stream/track_handle.hpp"
#include "stream/word_hash.hpp"

namespace tamsil {

struct ChunkKey {
  TrackHandle handle{};
  uint64_t times_offset = 0;

  bool operator==(const ChunkKey& other) const {
    return handle == other.handle && times_offset == other.times_offset;
  }
};

// xxHash64 of the handle's u64 form and the offset.
struct ChunkKeyHash {
  size_t operator()(const ChunkKey& key) const {
    return static_cast<size_t>(xxhash64_of(handle_to_u64(key.handle), key.times_offset));
  }
};

// A decoded array record; the arrays of a compressed block decoded so far
// (named by its keys' offset, with the zero handle): a block's keys are
// decoded only when its layout is not known, and its data only for copies;
// or one track's slice of a run of blocks (named by that track and the keys'
// offset of the run's first block): the track's samples of those blocks of
// the run that a copy has taken, each block's samples together, and where
// each block's begin.
struct DecodedChunk {
  std::vector<int64_t> times;
  std::vector<uint8_t> data;  // times.size() * size_of bytes
  std::vector<TrackHandle> keys{};
  // Slices: per block of the run, the index in `times` of its first sample,
  // or kNotSliced.
  std::vector<uint32_t> block_first{};
  bool has_times = false;  // which arrays are decoded (a record's times
  bool has_data = false;   // may be held without its data, for counts)
  bool has_keys = false;
  // Array records: whether the times never decrease, so that those inside
  // a range lie together (in_range).
  bool times_ascend = false;
};

// A record's samples [first, end) whose times lie inside a range.
struct SampleSpan {
  size_t first = 0;
  size_t end = 0;
};

inline constexpr uint32_t kNotSliced = UINT32_MAX;

// The bytes a decoded record holds.
struct DecodedChunkBytes {
  uint64_t operator()(const DecodedChunk& chunk) const {
    return uint64_t{chunk.times.size()} * sizeof(int64_t) + chunk.data.size() +
           uint64_t{chunk.keys.size()} * sizeof(TrackHandle) +
           uint64_t{chunk.block_first.size()} * sizeof(uint32_t);
  }
};

using ChunkLru =
    LruMap<ChunkKey, DecodedChunk, ChunkKeyHash, std::equal_to<ChunkKey>, DecodedChunkBytes>;

inline constexpr size_t kChunkLruCapacity = 10000;
// The decoded bytes a replay's ChunkLru holds at most, besides its 10000
// entries. Paging through a long recording must not keep every record it
// passed: the count alone lets 10000 records of several MiB each stay
// resident. 64 MiB holds eight of the records a writer's storage profile
// flushes per track (8 MiB of data each), so queries that go back and forth
// over a few records still decode each once, and one record of the largest
// size a reader accepts (28,760,915 data bytes and 8 bytes of time per
// sample, about 55 MiB) still fits whole.
inline constexpr uint64_t kChunkLruBytes = uint64_t{64} << 20;

}  // namespace tamsil
