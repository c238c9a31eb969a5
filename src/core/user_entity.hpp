// UserEntity: the (user, entity) pair that picks a track within a channel,
// and its hash (XXH3 of the two ids) for hash maps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tamsil {

struct UserEntity {
  uint64_t user;
  uint64_t entity;

  friend bool operator==(const UserEntity&, const UserEntity&) = default;
};

struct UserEntityHash {
  size_t operator()(const UserEntity& key) const;
};

}  // namespace tamsil
