// The documentation texts are part of the interface (the API guard value is
// computed over every character of them), so they are pinned here. Change the
// pinned value only together with a deliberate change of the interface.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <string>

#include "describe/support/interface.hpp"

namespace tamsil::describe {
namespace {

TEST(FrozenTextsTest, TheTextsOfTheTypesAreUnchanged) {
  std::string all;
  size_t lines = 0;
  for (const auto& entry : interface_docs()) {
    all += entry.key;
    all += '\0';
    for (const auto& line : entry.doc->lines) {
      all += line;
      all += '\n';
      ++lines;
    }
    all += '\x1e';
  }
  EXPECT_EQ(lines, 531u);
  EXPECT_EQ(XXH64(all.data(), all.size(), 0), 0x6a02f20cbb174cdfu);
}

}  // namespace
}  // namespace tamsil::describe
