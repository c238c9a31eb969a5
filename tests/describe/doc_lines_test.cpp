/*
 * Checks the two ways to make DocLines: from_text cuts a text at line feeds, while from_lines
 * takes the lines as they are. Both keep the difference between no documentation and one empty
 * line.
 */
#include "describe/doc_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe/support/notation.hpp"

namespace tamsil::describe {
namespace {

struct TextCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

// A text with n line feeds gives n + 1 lines, so " a\n" gives two. The empty text is the exception
// and gives none.
TEST(DocLinesTest, FromTextCutsAtEveryLineFeedAndChangesNothingElse) {
  const TextCase cases[] = {
      {"empty text has no lines", "", {}},
      {"one line feed is two empty lines", "\n", {"", ""}},
      {"one line", " Vector in 3D space.", {" Vector in 3D space."}},
      {"blanks are kept", "  two blanks and two after  ", {"  two blanks and two after  "}},
      {"a blank line alone", " ", {" "}},
      {"two paragraphs", " a\n\n b\n c", {" a", "", " b", " c"}},
      {"final line feed gives a final empty line", " a\n", {" a", ""}},
      {"a leading line feed gives a first empty line", "\n a", {"", " a"}},
      {"carriage returns stay in the line", " a\r\n b", {" a\r", " b"}},
      {"two line feeds in a row", "\n\n", {"", "", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DocLines::from_text(c.text).lines, c.lines) << c.name;
  }
}

TEST(DocLinesTest, ZeroLinesDifferFromOneEmptyLine) {
  const DocLines none = DocLines::from_text("");
  const DocLines one_empty = DocLines::from_lines({""});
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(one_empty.size(), 1u);
  EXPECT_NE(none, one_empty);
  // The order also has to separate the two, with no lines first.
  EXPECT_LT(none, one_empty);
}

// The third entry holds a line feed and must still count as one line, so four entries stay four.
TEST(DocLinesTest, FromLinesKeepsTheLinesAsGiven) {
  const std::vector<std::string> lines = {" Initializes logging.", "", " a\nb", ""};
  EXPECT_EQ(DocLines::from_lines(lines).lines, lines);
  EXPECT_TRUE(DocLines::from_lines({}).empty());
}

}  // namespace
}  // namespace tamsil::describe
