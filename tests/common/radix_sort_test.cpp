// radix_sort: the order of std::stable_sort by the same key, for keys that
// differ in few or in all of their bytes, with many equal keys.
#include "common/radix_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace tamsil {
namespace {

struct Item {
  uint64_t high;
  uint64_t low;
  size_t arrival;  // tells whether equal keys kept their order

  bool operator==(const Item&) const = default;
};

std::array<uint64_t, 2> key_of(const Item& item) { return {item.high, item.low}; }

TEST(RadixSort, SortsLikeAStableSortByTheKey) {
  struct Case {
    size_t count;
    uint64_t high_values;  // keys drawn from [0, values)
    uint64_t low_values;
  };
  const Case cases[] = {
      {0, 1, 1},
      {1, 5, 5},
      {2, 1, 1},
      {1000, 1, 1},                    // one key: every pass skipped
      {1000, 3, 1u << 20},             // few high values, many low ones
      {5000, 1u << 16, 4},             // equal keys in every run
      {5000, UINT64_MAX, UINT64_MAX},  // every byte differs
  };
  std::mt19937_64 random(17);
  for (const Case& c : cases) {
    std::vector<Item> items;
    for (size_t i = 0; i < c.count; ++i) {
      const uint64_t high = c.high_values == UINT64_MAX ? random() : random() % c.high_values;
      const uint64_t low = c.low_values == UINT64_MAX ? random() : random() % c.low_values;
      items.push_back(Item{high, low, i});
    }
    std::vector<Item> expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Item& a, const Item& b) { return key_of(a) < key_of(b); });
    std::vector<Item> scratch(items.size());
    radix_sort<2>(std::span<Item>(items), std::span<Item>(scratch), key_of);
    EXPECT_EQ(items, expected) << c.count << " items";
  }
}

}  // namespace
}  // namespace tamsil
