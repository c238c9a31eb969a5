/*
 * Runs is_valid_utf8() over a table of accepted and refused byte strings, and names the failing
 * row by its description.
 */
#include "common/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tamsil {
namespace {

TEST(Utf8Test, AcceptsWellFormedAndRejectsEveryMalformedClass) {
  struct Case {
    std::string bytes;
    bool valid;
    const char* what;
  };
  // The overlong rows spell 0x2F, which fits in one byte, in two, three and four; F4 90 80 80
  // would decode to 0x110000, one past the limit. A hex escape takes in the hex digits that follow
  // it, and the t after \xA9 ends it.
  const Case cases[] = {
      {"", true, "empty"},
      {"recording.tamsil", true, "ASCII"},
      {"\xC3\xA9t\xC3\xA9", true, "two-byte sequences"},
      {"\xE2\x82\xAC", true, "three-byte sequence"},
      {"\xF0\x9F\x98\x80", true, "four-byte sequence"},
      {"\xF4\x8F\xBF\xBF", true, "U+10FFFF"},
      {"\xED\x9F\xBF", true, "U+D7FF, just below the surrogates"},
      {"\x80", false, "stray continuation byte"},
      {"\xC3", false, "truncated two-byte sequence"},
      {"\xE2\x82", false, "truncated three-byte sequence"},
      {"\xC3\x28", false, "bad continuation byte"},
      {"\xC0\xAF", false, "overlong two-byte form"},
      {"\xE0\x80\xAF", false, "overlong three-byte form"},
      {"\xF0\x80\x80\xAF", false, "overlong four-byte form"},
      {"\xED\xA0\x80", false, "surrogate U+D800"},
      {"\xF4\x90\x80\x80", false, "above U+10FFFF"},
      {"\xFF", false, "invalid lead byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.what;
}

}  // namespace
}  // namespace tamsil
