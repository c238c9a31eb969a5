// EntityUser: the (entity, user) pair under which a channel cache files a
// track, and the xxHash64 hashers for it and for bare user ids.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/word_hash.hpp"

namespace tamsil {

struct EntityUser {
  uint64_t entity_id = 0;
  uint64_t user = 0;

  friend bool operator==(const EntityUser&, const EntityUser&) = default;
};

// xxHash64 (seed 0) over entity_id then user, little endian.
struct EntityUserHash {
  size_t operator()(const EntityUser& key) const {
    return static_cast<size_t>(xxhash64_of(key.entity_id, key.user));
  }
};

// xxHash64 (seed 0) over the id's 8 little-endian bytes.
struct UserIdHash {
  size_t operator()(uint64_t user) const { return static_cast<size_t>(xxhash64_of(user)); }
};

}  // namespace tamsil
