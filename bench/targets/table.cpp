/*
 * Formats benchmark rows as a text table with a list below it of what each row compares. Printing
 * takes two passes: every cell becomes a string first, because a column's width is known only once
 * its longest cell is, and then the cells are padded and written. The target text and the verdict
 * each switch on the target's kind, so a new kind needs a case in both. Rounding happens only in
 * the text; verdicts use the unrounded values.
 */
#include "table.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tamsil::bench {

namespace {

const char* unit_name(Unit unit) {
  switch (unit) {
    case Unit::Nanoseconds:
      return "ns";
    case Unit::Microseconds:
      return "us";
    case Unit::Milliseconds:
      return "ms";
    case Unit::Megabytes:
      return "MB";
    case Unit::BytesPerSample:
      return "B/sample";
  }
  return "";
}

std::string number(double value) {
  char text[32];
  if (value >= 100.0 || value == 0.0) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else if (value >= 10.0) {
    std::snprintf(text, sizeof text, "%.1f", value);
  } else if (value >= 0.1) {
    std::snprintf(text, sizeof text, "%.2f", value);
  } else {
    std::snprintf(text, sizeof text, "%.4f", value);
  }
  return text;
}

std::string with_unit(double value, Unit unit) { return number(value) + " " + unit_name(unit); }

std::string target_text(const Row& row) {
  switch (row.target.kind) {
    case Target::Kind::None:
      return "-";
    case Target::Kind::MaxRatio:
      return "<= " + number(row.target.limit) + "x";
    case Target::Kind::MaxValue:
      return "< " + with_unit(row.target.limit, row.unit);
  }
  return "";
}

// Shared by the header, the row cells and the widths, so a new column means raising this and
// extending both lists in print().
constexpr size_t kColumns = 6;

}  // namespace

std::string flatness_note(double floor_growth, const std::string& floor) {
  return "target: 1.5 times the growth of Snappy " + floor + "'s own per-sample cost (" +
         number(floor_growth) + "x)";
}

// A ratio may equal its limit while a value must stay below it, matching the "<=" and "<" of
// target_text. No target gives nullopt, printed as an empty cell.
std::optional<bool> Row::met() const {
  switch (target.kind) {
    case Target::Kind::None:
      return std::nullopt;
    case Target::Kind::MaxRatio:
      return ratio() <= target.limit;
    case Target::Kind::MaxValue:
      return library < target.limit;
  }
  return std::nullopt;
}

void Table::print(std::ostream& out) const {
  std::vector<std::array<std::string, kColumns>> lines;
  lines.push_back({"figure", "library", "baseline", "ratio", "target", "met"});
  for (const Row& row : rows_) {
    const std::optional<bool> met = row.met();
    lines.push_back({row.figure, with_unit(row.library, row.unit),
                     with_unit(row.baseline, row.unit), number(row.ratio()) + "x", target_text(row),
                     met ? (*met ? "yes" : "NO") : ""});
  }
  // The header line counts too, so the padding subtraction below cannot go under zero.
  std::array<size_t, kColumns> width{};
  for (const auto& line : lines) {
    for (size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], line[c].size());
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    out << "|";
    for (size_t c = 0; c < kColumns; ++c) {
      const std::string& cell = lines[i][c];
      // Text left, figures right.
      const std::string pad(width[c] - cell.size(), ' ');
      out << " " << (c == 0 ? cell + pad : pad + cell) << " |";
    }
    out << "\n";
    if (i == 0) {
      out << "|";
      // Two more dashes than the width cover the space on either side of a cell.
      for (size_t c = 0; c < kColumns; ++c) out << std::string(width[c] + 2, '-') << "|";
      out << "\n";
    }
  }
  out << "\nWhat each row compares:\n";
  for (const Row& row : rows_) {
    out << "- " << row.figure << ": " << row.library_name << " / " << row.baseline_name;
    if (!row.note.empty()) out << "; " << row.note;
    out << "\n";
  }
}

}  // namespace tamsil::bench
