/*
 * Checks that an arena-backed vector keeps its contents as it grows and shrinks, and that it
 * throws InternalFault on an index past its size or on growth without an arena.
 */
#include "core/result_arena.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tamsil {
namespace {

TEST(ArenaVectorTest, KeepsItsElementsWithinAndBeyondItsRoom) {
  ResultArena arena(256);
  ArenaVector<uint64_t> vector(arena, 2);
  EXPECT_EQ(vector.capacity(), 2u);
  vector.push_back(1);
  vector.push_back(2);
  const uint64_t* before = vector.data();
  vector.push_back(3);  // beyond the room: moved, contents kept
  EXPECT_NE(vector.data(), before);
  // Goes on well past the first move; element i holds i + 1 throughout.
  for (uint64_t v = 4; v <= 40; ++v) vector.push_back(v);
  ASSERT_EQ(vector.size(), 40u);
  for (size_t i = 0; i < vector.size(); ++i) EXPECT_EQ(vector[i], i + 1);
  vector.truncate(3);
  EXPECT_EQ(std::vector<uint64_t>(vector.begin(), vector.end()), (std::vector<uint64_t>{1, 2, 3}));
  // Index 3 held a value before the cut, so the check must follow the current size.
  EXPECT_THROW((void)vector[3], InternalFault);
}

TEST(ArenaVectorTest, ZeroedVectorsAndVectorsWithoutAnArena) {
  ResultArena arena(64);
  // These elements take 400 bytes, more than the 64 the arena was given.
  const ArenaVector<int32_t> zeroed = ArenaVector<int32_t>::zeroed(arena, 100);
  ASSERT_EQ(zeroed.size(), 100u);
  for (int32_t v : zeroed) EXPECT_EQ(v, 0);

  ArenaVector<int32_t> none;
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none.span().empty());
  EXPECT_THROW(none.push_back(1), InternalFault);

  // No room at first, but an arena to grow from, unlike the vector above.
  ArenaVector<int32_t> no_room(arena, 0);
  no_room.push_back(7);
  EXPECT_EQ(no_room[0], 7);
}

}  // namespace
}  // namespace tamsil
