// DocLines: the documentation of a type, field, variant or function, as an
// ordered list of lines without their line terminators.
//
// from_text cuts one text at every line feed and changes nothing else: the
// empty text gives no lines, "\n" gives two empty lines, a final line feed
// gives a final empty line, and blanks are never trimmed. from_lines keeps the
// lines it is given, empty ones included.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace tamsil::describe {

struct DocLines {
  std::vector<std::string> lines;

  static DocLines from_text(std::string_view text);
  static DocLines from_lines(std::vector<std::string> lines);

  size_t size() const { return lines.size(); }
  bool empty() const { return lines.empty(); }

  bool operator==(const DocLines&) const = default;
  std::strong_ordering operator<=>(const DocLines&) const = default;
};

}  // namespace tamsil::describe
