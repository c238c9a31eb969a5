// FirstIndex: the first position of each key stays, through growth and
// colliding hashes, and clear() forgets every key.
#include "common/first_index.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tamsil {
namespace {

// Spreads keys over all bits, or (`kBits` small) over only a few slots, so
// that many keys share a hash and the probe must compare the keys.
template <int kBits>
struct FewBitsHash {
  uint64_t operator()(uint64_t key) const {
    const uint64_t spread = key * 0x9E3779B97F4A7C15ULL;
    return kBits == 64 ? spread : spread >> (64 - kBits);
  }
};

template <class Hash>
void check_first_positions_stay() {
  // Keys repeat: position i carries key i % 700, so the first 700 positions
  // are the first of their keys and every later one is ignored.
  std::vector<uint64_t> keys;
  for (uint64_t i = 0; i < 3000; ++i) keys.push_back((i % 700) * 1'000'003);
  const auto key_of = [&](size_t at) { return keys[at]; };
  FirstIndex<uint64_t, Hash> index;
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(index.insert(keys[i], i, key_of), i < 700);
  EXPECT_EQ(index.size(), 700u);
  for (size_t i = 0; i < keys.size(); ++i) {
    index.prefetch(keys[i]);
    EXPECT_EQ(index.find(keys[i], key_of), std::optional<size_t>(i % 700));
  }
  EXPECT_EQ(index.find(7, key_of), std::nullopt);

  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.find(keys[0], key_of), std::nullopt);
  // Filed again after the clear, a key takes its new first position.
  EXPECT_TRUE(index.insert(keys[5], 5, key_of));
  EXPECT_FALSE(index.insert(keys[705], 705, key_of));
  EXPECT_EQ(index.find(keys[705], key_of), std::optional<size_t>(5));
}

TEST(FirstIndexTest, FirstPositionsStayThroughGrowth) {
  check_first_positions_stay<FewBitsHash<64>>();
}

TEST(FirstIndexTest, KeysOfEqualHashAreToldApartByTheirKeys) {
  check_first_positions_stay<FewBitsHash<3>>();
}

TEST(FirstIndexTest, EmptyIndexFindsNothing) {
  const std::vector<uint64_t> keys;
  const auto key_of = [&](size_t at) { return keys.at(at); };
  FirstIndex<uint64_t, FewBitsHash<64>> index;
  index.prefetch(1);
  EXPECT_EQ(index.find(1, key_of), std::nullopt);
  index.clear();
  EXPECT_EQ(index.size(), 0u);
}

}  // namespace
}  // namespace tamsil
