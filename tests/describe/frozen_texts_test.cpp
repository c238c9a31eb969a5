// The documentation texts are part of the interface (the API guard value is
// computed over every character of them), so they are pinned here. Change the
// pinned value only together with a deliberate change of the interface.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <string>

#include "describe/api_description.hpp"
#include "describe/services.hpp"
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

// Every function's documentation lines and every type they reach: the guard
// value that api_guard returns.
TEST(FrozenTextsTest, TheTextsOfTheFunctionsAndTheGuardValueAreUnchanged) {
  const ApiDescription api = api_description();
  size_t lines = 0;
  for (const auto& function : api.functions) lines += function.doc.size();
  EXPECT_EQ(lines, 237u);
  EXPECT_EQ(api.hash(), 0x909f1bce0ac5b75fu);
}

}  // namespace
}  // namespace tamsil::describe
