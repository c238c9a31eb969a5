// ChunkLru: the decoded array records of a single replay's range queries,
// kept so that repeated queries over the same records decode each one once.
// An array record is named by its track and the stream offset of its times.
#pragma once

#include <cstddef>
#include <cstdint>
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

using ChunkLru = LruMap<ChunkKey, DecodedChunk, ChunkKeyHash>;

inline constexpr size_t kChunkLruCapacity = 10000;

}  // namespace tamsil
