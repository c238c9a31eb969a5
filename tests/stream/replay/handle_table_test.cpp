// HandleTable: every handle keeps its own value through growth, whether it
// has its slot (ids in sequence) or shares it (the same id at another size,
// ids a multiple of the slots apart).
#include "stream/replay/handle_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tamsil {
namespace {

TEST(HandleTable, EveryHandleKeepsItsValueThroughGrowth) {
  HandleTable<uint64_t> table;
  EXPECT_EQ(table.find(make_handle(1, 8)), nullptr);
  std::vector<TrackHandle> handles;
  // Those that share a slot come in between, so that growth files them again.
  for (uint32_t id = 1; id <= 3000; ++id) {
    handles.push_back(make_handle(id, 8));
    if (id % 75 != 0) continue;
    handles.push_back(make_handle(id, 16));              // an id taken
    handles.push_back(make_handle((id / 75) << 16, 8));  // a slot taken
  }
  for (size_t i = 0; i < handles.size(); ++i) {
    const auto [value, filed] = table.try_emplace(handles[i], i * 10);
    ASSERT_TRUE(filed) << i;
    EXPECT_EQ(*value, i * 10);
    // Filing it again keeps the first value.
    const auto [again, filed_again] = table.try_emplace(handles[i], 1);
    EXPECT_FALSE(filed_again);
    EXPECT_EQ(*again, i * 10);
  }
  EXPECT_EQ(table.size(), handles.size());
  for (size_t i = 0; i < handles.size(); ++i) {
    const uint64_t* value = table.find(handles[i]);
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*value, i * 10) << i;
  }
  *table.find(handles[5]) = 7;  // values can be changed in place
  EXPECT_EQ(*table.find(handles[5]), 7u);
  EXPECT_EQ(table.find(make_handle(3001, 8)), nullptr);
  EXPECT_EQ(table.find(make_handle(41, 16)), nullptr);
  EXPECT_EQ(table.find(make_handle(41 << 16, 8)), nullptr);
}

}  // namespace
}  // namespace tamsil
