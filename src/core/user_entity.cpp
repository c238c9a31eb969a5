#include "core/user_entity.hpp"

#include <xxhash.h>

#include "stream/endian.hpp"

namespace tamsil {

size_t UserEntityHash::operator()(const UserEntity& key) const {
  uint8_t bytes[16];
  store_le(bytes, key.user);
  store_le(bytes + 8, key.entity);
  return static_cast<size_t>(XXH64(bytes, sizeof bytes, 0));
}

}  // namespace tamsil
