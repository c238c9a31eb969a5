#include "core/user_entity.hpp"

// Inlined: this hash is on the path of every stored sample.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tamsil {

size_t UserEntityHash::operator()(const UserEntity& key) const {
  // The words as they lie in memory: a hash is never stored, so its value
  // need not be the same on another host.
  const uint64_t words[2] = {key.user, key.entity};
  return static_cast<size_t>(XXH3_64bits(words, sizeof words));
}

}  // namespace tamsil
