// ChunkedVector: elements keep their addresses as the array grows past its
// chunks and when it is moved; every element is destroyed once.
#include "common/chunked_vector.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/fault.hpp"

namespace tamsil {
namespace {

// Counts the elements alive.
struct Counted {
  explicit Counted(int* alive, uint64_t value) : alive(alive), value(value) { ++*alive; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() { --*alive; }

  int* alive;
  uint64_t value;
};

TEST(ChunkedVector, ElementsKeepTheirAddressesThroughGrowthAndMoves) {
  int alive = 0;
  {
    ChunkedVector<Counted, 4> elements;
    std::vector<const Counted*> addresses;
    for (uint64_t i = 0; i < 37; ++i) {  // nine full chunks and one begun
      const Counted& added = elements.emplace_back(&alive, i * 3);
      EXPECT_EQ(&added, &elements[i]);
      addresses.push_back(&added);
    }
    EXPECT_EQ(elements.size(), 37u);
    EXPECT_EQ(alive, 37);
    for (size_t i = 0; i < addresses.size(); ++i) {
      EXPECT_EQ(&elements[i], addresses[i]) << i;
      EXPECT_EQ(elements[i].value, i * 3);
    }

    ChunkedVector<Counted, 4> moved(std::move(elements));
    EXPECT_TRUE(elements.empty());  // NOLINT(bugprone-use-after-move): a move empties it
    EXPECT_EQ(alive, 37);
    for (size_t i = 0; i < addresses.size(); ++i) EXPECT_EQ(&moved[i], addresses[i]) << i;
    EXPECT_THROW((void)moved[37], InternalFault);

    ChunkedVector<Counted, 4> assigned;
    assigned.emplace_back(&alive, 99);
    assigned = std::move(moved);  // the element it held is destroyed
    EXPECT_EQ(alive, 37);
    EXPECT_EQ(&assigned[36], addresses[36]);

    assigned.clear();
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(assigned.empty());
    assigned.emplace_back(&alive, 5);  // usable again after clear()
    EXPECT_EQ(assigned[0].value, 5u);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace tamsil
