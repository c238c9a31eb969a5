// The merge of ascending time lists against sorting their concatenation.
#include "core/merged_times.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace tamsil {
namespace {

using Lists = std::vector<std::vector<int64_t>>;

// Both extremes occur as real times in the cases below, so a merge that used either one as an end
// marker would lose or invent a time.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The spans point into the lists and copy nothing, so the lists must outlive them. A braced
// argument lives until the end of the full expression, long enough for the calls here.
std::vector<std::span<const int64_t>> spans_of(const Lists& lists) {
  return std::vector<std::span<const int64_t>>(lists.begin(), lists.end());
}

std::vector<int64_t> merged(const Lists& lists) {
  size_t total = 0;
  for (const auto& list : lists) total += list.size();
  std::vector<int64_t> out(total + 1, 12345);  // one past the room: never written
  const auto spans = spans_of(lists);
  // The merge returns how many distinct times it wrote. Lists {10, 20, 30}, {10, 20, 30} and {20}
  // hold 7 times, so out starts with 8 elements and is cut to 3.
  out.resize(merge_ascending_unique(spans, out.data()));
  return out;
}

std::vector<int64_t> sorted_unique(const Lists& lists) {
  std::vector<int64_t> all;
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  // std::unique drops equal neighbours only, so the sort has to come first.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

TEST(MergedTimesTest, EqualsTheSortedUnionOfTheLists) {
  struct Case {
    const char* what;
    Lists lists;
  };
  const Case cases[] = {
      {"no list", {}},
      {"empty lists", {{}, {}, {}}},
      {"one list with repeats", {{1, 1, 2, 5, 5, 5, 9}}},
      {"interleaved", {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}},
      {"ties across lists", {{10, 20, 30}, {10, 20, 30}, {20}}},
      {"one list before another", {{50, 60}, {1, 2, 3}}},
      {"negative and extreme times", {{kMin, -5, 0}, {-5, kMax}, {kMin, kMax}}},
      {"a list that ends early among long ones", {{1, 2, 3, 4, 5, 6}, {3}, {2, 4, 6, 8, 10}}},
      {"repeats at the joins", {{1, 2, 2}, {2, 2, 3}, {3, 3, 4}}},
      {"many lists of one time", {{5}, {3}, {5}, {1}, {3}, {9}, {0}, {9}, {2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(lists_ascend(spans_of(c.lists)));
    EXPECT_EQ(merged(c.lists), sorted_unique(c.lists));
  }
}

TEST(MergedTimesTest, RandomListsMatchSorting) {
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937_64 random(5);
  for (int round = 0; round < 200; ++round) {
    Lists lists(1 + random() % 12);
    for (auto& list : lists) {
      const size_t n = random() % 40;
      // Starts from -25 to 24 and steps of 0 to 3 keep the lists in one narrow stretch, so they
      // share many times.
      int64_t time = static_cast<int64_t>(random() % 50) - 25;
      for (size_t i = 0; i < n; ++i) {
        time += static_cast<int64_t>(random() % 4);  // steps of 0 make repeats
        list.push_back(time);
      }
    }
    ASSERT_EQ(merged(lists), sorted_unique(lists)) << "round " << round;
  }
}

TEST(MergedTimesTest, ListsThatDoNotAscendAreFound) {
  // Order counts within a list, not between lists: equal neighbours pass, and {-3} may follow {1,
  // 1, 2}.
  EXPECT_TRUE(lists_ascend(spans_of({{1, 1, 2}, {}, {-3}})));
  EXPECT_FALSE(lists_ascend(spans_of({{1, 2}, {3, 2}})));
  EXPECT_FALSE(lists_ascend(spans_of({{2, 1}})));
}

}  // namespace
}  // namespace tamsil
