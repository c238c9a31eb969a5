// ChunkLru: the decoded array records of a single replay's range queries,
// kept so that repeated queries over the same records decode each one once.
// An array record is named by its track and the stream offset of its times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "stream/lru_map.hpp"
#include "stream/track_handle.hpp"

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
  size_t operator()(const ChunkKey& key) const;
};

struct DecodedChunk {
  std::vector<int64_t> times;
  std::vector<uint8_t> data;  // times.size() * size_of bytes
};

// The bytes a decoded record holds.
struct DecodedChunkBytes {
  uint64_t operator()(const DecodedChunk& chunk) const {
    return uint64_t{chunk.times.size()} * sizeof(int64_t) + chunk.data.size();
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
