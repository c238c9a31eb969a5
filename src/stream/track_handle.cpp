/*
 * Hashes a handle through its little-endian bytes, so the result does not depend on host byte
 * order.
 */
#include "stream/track_handle.hpp"

#include <xxhash.h>

#include "stream/endian.hpp"

namespace tamsil {

size_t TrackHandleHash::operator()(const TrackHandle& handle) const {
  uint8_t bytes[kTrackHandleSize];
  store_le(bytes, handle_to_u64(handle));
  return static_cast<size_t>(XXH64(bytes, sizeof bytes, 0));
}

}  // namespace tamsil
