// FunctionDescription: one exported function of the C interface, with its
// documentation lines given one by one (DocLines::from_lines), its namespace
// (always the empty one in this interface) and its signature. Like every
// description record it is a plain value, and its defaulted comparisons visit
// the members in their declared order.
#pragma once

#include <compare>
#include <string>

#include "describe/doc_lines.hpp"
#include "describe/type_description.hpp"

namespace tamsil::describe {

struct FunctionDescription {
  std::string name;  // the exported symbol
  DocLines doc;
  std::string ns;
  Signature signature;

  bool operator==(const FunctionDescription&) const = default;
  std::strong_ordering operator<=>(const FunctionDescription&) const = default;
};

}  // namespace tamsil::describe
