/*
 * Hashes the ids from their little-endian bytes.
 */
#include "stream/entity_user.hpp"

#include <xxhash.h>

#include "stream/endian.hpp"

namespace tamsil {

size_t EntityUserHash::operator()(const EntityUser& key) const {
  uint8_t bytes[16];
  // The position of each id matters: swapping two different ids changes the bytes that are hashed.
  store_le(bytes, key.entity_id);
  store_le(bytes + 8, key.user);
  return static_cast<size_t>(XXH64(bytes, sizeof bytes, 0));
}

size_t UserIdHash::operator()(uint64_t user) const {
  uint8_t bytes[8];
  store_le(bytes, user);
  return static_cast<size_t>(XXH64(bytes, sizeof bytes, 0));
}

}  // namespace tamsil
