// ChunkLru: the decoded array records and compressed blocks of a single
// replay's range queries, kept so that repeated queries over the same records
// decode each one once, within one bound for both. An array record is named
// by its track and the stream offset of its times, a block by the offset of
// its keys (the record's offsets differ, so the two never meet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "stream/lru_map.hpp"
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

// A decoded array record, or the arrays of a compressed block decoded so far
// (named by its keys' offset, with the zero handle): a block's keys are
// decoded only when its layout is not known, and its data only for copies.
struct DecodedChunk {
  std::vector<int64_t> times;
  std::vector<uint8_t> data;  // times.size() * size_of bytes
  std::vector<TrackHandle> keys{};
  bool has_times = false;  // blocks: which arrays are decoded
  bool has_data = false;
  bool has_keys = false;
};

// The bytes a decoded record holds.
struct DecodedChunkBytes {
  uint64_t operator()(const DecodedChunk& chunk) const {
    return uint64_t{chunk.times.size()} * sizeof(int64_t) + chunk.data.size() +
           uint64_t{chunk.keys.size()} * sizeof(TrackHandle);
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
