// xxHash64 (seed 0) of one or two little-endian 64-bit words, computed inline.
//
// The result is exactly XXH64 over the words' 8 or 16 bytes, so hash
// containers keyed by handles, users or (entity, user) pairs keep the values
// (and with them their orders) they would have with the library's XXH64,
// while a lookup costs a few multiplications instead of a call into the
// general-length code.
#pragma once

#include <cstdint>

namespace tamsil {

namespace word_hash_detail {

inline constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
inline constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
inline constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;
inline constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
inline constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

constexpr uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// One 8-byte lane of the tail of an input shorter than 32 bytes.
constexpr uint64_t mix_lane(uint64_t h, uint64_t lane) {
  const uint64_t k = rotl(lane * kPrime2, 31) * kPrime1;
  return rotl(h ^ k, 27) * kPrime1 + kPrime4;
}

constexpr uint64_t avalanche(uint64_t h) {
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

}  // namespace word_hash_detail

// XXH64 of the 8 little-endian bytes of `word`, seed 0.
constexpr uint64_t xxhash64_of(uint64_t word) {
  using namespace word_hash_detail;
  return avalanche(mix_lane(kPrime5 + 8, word));
}

// XXH64 of the 16 bytes of `first` then `second`, both little endian, seed 0.
constexpr uint64_t xxhash64_of(uint64_t first, uint64_t second) {
  using namespace word_hash_detail;
  return avalanche(mix_lane(mix_lane(kPrime5 + 16, first), second));
}

}  // namespace tamsil
