/*
 * Builds DocLines either by cutting one text at its line feeds, copying each piece, or by moving
 * in a list of lines that is already cut.
 */
#include "describe/doc_lines.hpp"

#include <utility>

namespace tamsil::describe {

DocLines DocLines::from_text(std::string_view text) {
  DocLines doc;
  // Without this return the loop would push one empty line for the empty text.
  if (text.empty()) return doc;
  while (true) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      // The rest after the last line feed is a line even when empty: "a\n" gives "a" and "".
      doc.lines.emplace_back(text);
      return doc;
    }
    doc.lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
}

DocLines DocLines::from_lines(std::vector<std::string> lines) { return DocLines{std::move(lines)}; }

}  // namespace tamsil::describe
