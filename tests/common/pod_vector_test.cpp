// PodVector: contents survive every way it grows, moves leave the source
// empty, and shrinking keeps the room.
#include "common/pod_vector.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tamsil {
namespace {

// Larger than an int64_t, so a capacity counted in bytes instead of elements would show.
struct Sample {
  int64_t time;
  float value[3];
};

std::vector<int64_t> contents(const PodVector<int64_t>& v) { return {v.begin(), v.end()}; }

TEST(PodVectorTest, GrowingKeepsWhatItHolds) {
  PodVector<int64_t> v;
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.capacity(), 0u);
  std::vector<int64_t> expected;
  // One at a time, in runs, and by resizing: past many reallocations.
  for (int64_t i = 0; i < 5000; ++i) {
    v.push_back(i);
    expected.push_back(i);
  }
  const std::vector<int64_t> run{-1, -2, -3};
  for (int k = 0; k < 3000; ++k) {
    v.append(run);
    expected.insert(expected.end(), run.begin(), run.end());
  }
  const size_t before = v.size();
  v.resize_for_overwrite(before + 100'000);
  // The added elements have no defined value until written, so each must be set before contents()
  // reads it.
  for (size_t i = before; i < v.size(); ++i) v[i] = static_cast<int64_t>(i) * 3;
  // Uses the expected end rather than v.size(), so that a wrong size after the resize makes the
  // comparison fail.
  for (size_t i = before; i < before + 100'000; ++i)
    expected.push_back(static_cast<int64_t>(i) * 3);
  EXPECT_EQ(contents(v), expected);
  EXPECT_GE(v.capacity(), v.size());
  EXPECT_EQ(v.back(), expected.back());
}

TEST(PodVectorTest, RoomGrowsAtLeastTwofoldUnlessReservedExactly) {
  PodVector<Sample> v;
  v.reserve(10);
  EXPECT_EQ(v.capacity(), 10u);
  v.reserve(4);
  EXPECT_EQ(v.capacity(), 10u) << "reserve never shrinks";
  v.resize_for_overwrite(10);
  // The array is full at 10, so one more needs 11; twice the old room is larger and wins, giving
  // 20.
  v.push_back(Sample{7, {1, 2, 3}});
  EXPECT_EQ(v.capacity(), 20u);
  // Needs 11 + 100 = 111 elements, which exceeds twice the room of 20, so the capacity becomes
  // exactly that.
  v.reserve_more(100);
  EXPECT_EQ(v.capacity(), 111u) << "what is needed, when that is more than twice the room";
  // Only element 10 is checked, since the ten before it were never given values.
  EXPECT_EQ(v[10].time, 7);
  EXPECT_EQ(v[10].value[2], 3.0f);
}

TEST(PodVectorTest, ShrinkingKeepsTheRoomAndThePrefix) {
  PodVector<int64_t> v;
  v.append(std::vector<int64_t>{1, 2, 3, 4, 5});
  const size_t room = v.capacity();
  v.truncate(2);
  EXPECT_EQ(contents(v), (std::vector<int64_t>{1, 2}));
  v.truncate(9);
  EXPECT_EQ(v.size(), 2u) << "truncate never grows";
  // Resizing downwards must keep the prefix too, despite the name.
  v.resize_for_overwrite(1);
  EXPECT_EQ(contents(v), (std::vector<int64_t>{1}));
  v.clear();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.capacity(), room);
  v.append({});
  EXPECT_TRUE(v.empty());
  // Unlike clear(), this gives up the storage as well, so the data pointer becomes null.
  v.release();
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(v.data(), nullptr);
}

TEST(PodVectorTest, MovesTakeTheStorage) {
  PodVector<int64_t> a;
  a.append(std::vector<int64_t>{4, 5, 6});
  // Kept for comparison only: the same address after the move shows that nothing was copied.
  const int64_t* storage = a.data();
  PodVector<int64_t> b(std::move(a));
  EXPECT_EQ(b.data(), storage);
  EXPECT_EQ(contents(b), (std::vector<int64_t>{4, 5, 6}));
  EXPECT_TRUE(a.empty());       // NOLINT(bugprone-use-after-move): the moved-from state
  EXPECT_EQ(a.capacity(), 0u);  // NOLINT(bugprone-use-after-move)
  PodVector<int64_t> c;
  c.push_back(1);
  // The target already owns storage with one element, which the assignment must replace and not
  // append to.
  c = std::move(b);
  EXPECT_EQ(contents(c), (std::vector<int64_t>{4, 5, 6}));
  EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move)
  a.push_back(9);          // a moved-from array is usable again
  EXPECT_EQ(contents(a), (std::vector<int64_t>{9}));
}

TEST(PodVectorTest, ASizeBeyondTheAddressSpaceIsRefused) {
  PodVector<Sample> v;
  v.push_back(Sample{1, {0, 0, 0}});
  // The element count fits in size_t, but the byte count does not.
  EXPECT_THROW(v.reserve(SIZE_MAX / 4), std::bad_alloc);
  // Added to the one element present, this gives exactly SIZE_MAX, so the sum does not wrap and
  // the refusal has to come from the size in bytes.
  EXPECT_THROW(v.reserve_more(SIZE_MAX - 1), std::bad_alloc);
  EXPECT_EQ(v.size(), 1u) << "a failed allocation changes nothing";
  EXPECT_EQ(v[0].time, 1);
}

}  // namespace
}  // namespace tamsil
