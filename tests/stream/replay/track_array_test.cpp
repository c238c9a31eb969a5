// TrackArray: the first elements stay inside the array, more move out with
// every element kept, and the room grows geometrically from there.
#include "stream/replay/track_array.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace tamsil {
namespace {

template <size_t kInline>
void check_growth_keeps_every_element() {
  TrackArray<int64_t, kInline> array;
  EXPECT_TRUE(array.empty());
  EXPECT_TRUE(array.is_inline());
  EXPECT_EQ(array.capacity(), kInline);
  std::vector<int64_t> expected;
  // One element at a time up to the inline room, then runs of several,
  // through growth on the heap and into pages.
  for (int64_t value = 0; value < static_cast<int64_t>(kInline); ++value) {
    const std::vector<int64_t> one{value * 7};
    array.append(one);
    expected.push_back(value * 7);
    EXPECT_TRUE(array.is_inline());
  }
  for (size_t run : {1u, 2u, 3u, 50u, 1000u, 40'000u}) {
    std::vector<int64_t> values(run);
    std::iota(values.begin(), values.end(), static_cast<int64_t>(expected.size()) * 7);
    array.append(values);
    expected.insert(expected.end(), values.begin(), values.end());
    ASSERT_EQ(std::vector<int64_t>(array.span().begin(), array.span().end()), expected);
    EXPECT_FALSE(array.is_inline());
    EXPECT_GE(array.capacity(), array.size());
  }
  // Growing writes nothing into the new elements; truncate and clear keep
  // the room, and the array stays where it moved.
  const size_t room = array.capacity();
  const int64_t* where = array.data();
  array.truncate(3);
  EXPECT_EQ(array.size(), 3u);
  array.clear();
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(array.capacity(), room);
  EXPECT_EQ(array.data(), where);
  array.resize_for_overwrite(2);
  array.data()[0] = 11;
  array.data()[1] = 12;
  EXPECT_EQ(std::vector<int64_t>(array.span().begin(), array.span().end()),
            (std::vector<int64_t>{11, 12}));
}

TEST(TrackArray, GrowthKeepsEveryElement) {
  check_growth_keeps_every_element<0>();
  check_growth_keeps_every_element<1>();
  check_growth_keeps_every_element<2>();
}

TEST(TrackArray, RoomForMoreThanTheInlineRoomMovesTheElementsOutOnce) {
  TrackArray<uint32_t, 2> array;
  array.resize_for_overwrite(2);
  array.data()[0] = 5;
  array.data()[1] = 6;
  EXPECT_TRUE(array.is_inline());
  array.reserve_more(0);  // room enough: nothing moves
  EXPECT_TRUE(array.is_inline());
  array.reserve_more(1);
  EXPECT_FALSE(array.is_inline());
  EXPECT_EQ(array.size(), 2u);
  EXPECT_GE(array.capacity(), 4u);  // at least twice the room before
  EXPECT_EQ(array.data()[0], 5u);
  EXPECT_EQ(array.data()[1], 6u);
  EXPECT_THROW(array.reserve_more(SIZE_MAX), std::bad_alloc);
  EXPECT_EQ(array.size(), 2u);
  EXPECT_EQ(array.data()[1], 6u);
}

}  // namespace
}  // namespace tamsil
