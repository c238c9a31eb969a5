// Helpers for TrackHandle, the 8-byte name of one track within a recording.
//
// Read as a little-endian u64 (its form in records and as a key) a handle is
// id << 32 | _unused2 << 24 | _unused1 << 16 | size_of. Two handles are equal
// when all four fields are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/word_hash.hpp"
#include "tamsil.h"

inline bool operator==(const TrackHandle& a, const TrackHandle& b) {
  return a.size_of == b.size_of && a._unused1 == b._unused1 && a._unused2 == b._unused2 &&
         a.id == b.id;
}

namespace tamsil {

inline constexpr size_t kTrackHandleSize = 8;

inline uint64_t handle_to_u64(const TrackHandle& handle) {
  return uint64_t{handle.id} << 32 | uint64_t{handle._unused2} << 24 |
         uint64_t{handle._unused1} << 16 | uint64_t{handle.size_of};
}

inline TrackHandle handle_from_u64(uint64_t word) {
  TrackHandle handle;
  handle.size_of = static_cast<uint16_t>(word);
  handle._unused1 = static_cast<uint8_t>(word >> 16);
  handle._unused2 = static_cast<uint8_t>(word >> 24);
  handle.id = static_cast<uint32_t>(word >> 32);
  return handle;
}

// The handle of track `id` with elements of `size_of` bytes, flags 0.
inline TrackHandle make_handle(uint32_t id, uint16_t size_of) {
  TrackHandle handle;
  handle.size_of = size_of;
  handle._unused1 = 0;
  handle._unused2 = 0;
  handle.id = id;
  return handle;
}

// xxHash64 of the handle's u64 form, for hash containers keyed by handles.
struct TrackHandleHash {
  size_t operator()(const TrackHandle& handle) const {
    return static_cast<size_t>(xxhash64_of(handle_to_u64(handle)));
  }
};

}  // namespace tamsil
