/*
 * Hashes a chunk key as 16 bytes in a fixed little-endian layout, the handle first and the offset
 * after it.
 */
#include "stream/chunk_lru.hpp"

#include <xxhash.h>

#include "stream/endian.hpp"

namespace tamsil {

size_t ChunkKeyHash::operator()(const ChunkKey& key) const {
  uint8_t bytes[16];
  store_le(bytes, handle_to_u64(key.handle));
  store_le(bytes + 8, key.times_offset);
  return static_cast<size_t>(XXH64(bytes, sizeof bytes, 0));
}

}  // namespace tamsil
