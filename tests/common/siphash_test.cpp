/*
 * Pins siphash() to fixed values under 2-4 and 1-3 rounds, then takes that one-shot call as the
 * reference for SipHasher, which is fed a message in pieces. counting() builds the messages, so a
 * length is enough to name one. The incremental tests never state a hash value themselves: they
 * hold because the table tests fix what siphash() returns for 1-3 rounds and a zero key.
 */
#include "common/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tamsil {
namespace {

// The message 00 01 02 ... n-1.
std::vector<uint8_t> counting(size_t n) {
  // The cast wraps at 256, so in the 300-byte message byte 256 is 0 again.
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

// The key 00 01 ... 0f as its two little-endian halves.
constexpr uint64_t kCountingK0 = 0x0706050403020100ull;
constexpr uint64_t kCountingK1 = 0x0f0e0d0c0b0a0908ull;

TEST(SipHashTest, TwoFourMatchesTheOriginalPaper) {
  // The example of the paper: a 15-byte message, so one full word and a
  // last word of seven bytes and the length.
  EXPECT_EQ(siphash(kSipHash24, kCountingK0, kCountingK1, counting(15)), 0xa129ca6149be45e5ull);
  EXPECT_EQ(siphash(kSipHash24, kCountingK0, kCountingK1, counting(0)), 0x726fdb47dd0e0e31ull);
}

TEST(SipHashTest, OneThreeWithTheZeroKey) {
  // Seven bytes still share the last word with the length byte; eight make a full word and leave a
  // last word that holds just the length.
  const struct {
    size_t n;
    uint64_t value;
  } cases[] = {
      {0, 0xd1fba762150c532cull},  {1, 0x68a914128e01e473ull},  {7, 0x2f098ab0c751325aull},
      {8, 0xead411e67ebe2eeaull},  {9, 0x75927f9d95124362ull},  {15, 0xf30eb725bb91c9eaull},
      {16, 0x8972188433a5c5b7ull}, {17, 0x4883c49a2c009c1dull}, {63, 0x385d3e39e5f37359ull},
      {64, 0x75e05fd5bbc870c6ull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(siphash(kSipHash13, 0, 0, counting(c.n)), c.value) << c.n << " bytes";
  }
}

TEST(SipHashTest, TheRoundCountsAndTheKeyChangeTheValue) {
  const std::vector<uint8_t> message = counting(9);
  // {1, 4} and {2, 3} differ from 1-3 in one count apiece, so ignoring either count would fail one
  // of them.
  const uint64_t base = siphash(kSipHash13, 0, 0, message);
  EXPECT_NE(siphash(kSipHash24, 0, 0, message), base);
  EXPECT_NE(siphash(SipRounds{1, 4}, 0, 0, message), base);
  EXPECT_NE(siphash(SipRounds{2, 3}, 0, 0, message), base);
  EXPECT_NE(siphash(kSipHash13, 1, 0, message), base);
  EXPECT_NE(siphash(kSipHash13, 0, 1, message), base);
}

TEST(SipHashTest, ChunksGiveTheValueOfTheWholeMessage) {
  // Cut points around the word boundaries; the length byte counts every byte.
  for (size_t n : {0u, 7u, 8u, 9u, 16u, 17u, 300u}) {
    const std::vector<uint8_t> message = counting(n);
    const uint64_t whole = siphash(kSipHash13, 0, 0, message);

    SipHasher bytewise(kSipHash13, 0, 0);
    // The span points at the loop variable, so the byte has to be absorbed before update()
    // returns.
    for (uint8_t byte : message) bytewise.update(std::span(&byte, 1));
    EXPECT_EQ(bytewise.finish(), whole) << n;

    // Cut 0 passes an empty first piece and cut n an empty second one.
    for (size_t cut = 0; cut <= n && cut < 20; ++cut) {
      SipHasher split(kSipHash13, 0, 0);
      split.update(std::span(message).first(cut));
      split.update(std::span(message).subspan(cut));
      EXPECT_EQ(split.finish(), whole) << n << " cut at " << cut;
    }
  }
}

TEST(SipHashTest, FinishLeavesTheStateForMoreBytes) {
  const std::vector<uint8_t> message = counting(12);
  SipHasher hasher(kSipHash13, 0, 0);
  hasher.update(std::span(message).first(5));
  EXPECT_EQ(hasher.finish(), siphash(kSipHash13, 0, 0, std::span(message).first(5)));
  EXPECT_EQ(hasher.finish(), siphash(kSipHash13, 0, 0, std::span(message).first(5)));
  // Five bytes are pending here; the next three complete a word and four remain.
  hasher.update(std::span(message).subspan(5));
  EXPECT_EQ(hasher.finish(), siphash(kSipHash13, 0, 0, message));
}

}  // namespace
}  // namespace tamsil
