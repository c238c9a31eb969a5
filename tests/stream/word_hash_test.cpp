// The inline word hashes are xxHash64 itself: the same value as the xxHash
// library over the same little-endian bytes, for chosen and random words.
#include "stream/word_hash.hpp"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdint>
#include <random>
#include <vector>

#include "stream/endian.hpp"
#include "stream/entity_user.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {
namespace {

uint64_t library_hash(const std::vector<uint64_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 8);
  for (size_t i = 0; i < words.size(); ++i) store_le(bytes.data() + 8 * i, words[i]);
  return XXH64(bytes.data(), bytes.size(), 0);
}

TEST(WordHashTest, EqualsTheLibrarysXxHash64) {
  std::vector<uint64_t> words{0, 1, 0xFF, 0x8000000000000000ULL, UINT64_MAX, 0x0102030405060708ULL};
  std::mt19937_64 random(9);
  for (int i = 0; i < 2000; ++i) words.push_back(random());
  for (size_t i = 0; i < words.size(); ++i) {
    const uint64_t a = words[i];
    const uint64_t b = words[(i * 7 + 3) % words.size()];
    ASSERT_EQ(xxhash64_of(a), library_hash({a})) << a;
    ASSERT_EQ(xxhash64_of(a, b), library_hash({a, b})) << a << " " << b;
  }
}

TEST(WordHashTest, ContainerHashesUseIt) {
  const TrackHandle handle = make_handle(0x01020304, 24);
  EXPECT_EQ(TrackHandleHash{}(handle), library_hash({handle_to_u64(handle)}));
  EXPECT_EQ(UserIdHash{}(77), library_hash({77}));
  EXPECT_EQ((EntityUserHash{}(EntityUser{5, 9})), library_hash({5, 9}));
}

}  // namespace
}  // namespace tamsil
