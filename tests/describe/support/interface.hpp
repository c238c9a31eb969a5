// The descriptions of every C type of the header, built once for the tests of
// this directory, and lookups into them by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "describe/type_description.hpp"

namespace tamsil::describe {

const std::vector<TypeDescription>& interface_types();

// The description of the header type with this C name; a test failure (and
// the primitive void) when there is none.
const TypeDescription& interface_type(std::string_view name);

// The field of a structure or pattern by name; a test failure when missing.
const FieldDescription& field_of(std::string_view type, std::string_view field);

const VariantDescription& variant_of(std::string_view type, std::string_view variant);

// "Type", "Type.field" or "Type::Variant" for each documentation text of the
// header's types, with its lines, in header order.
struct DocEntry {
  std::string key;
  const DocLines* doc;
  bool from_template;  // a text of the slice, mutable-slice or option template
};
std::vector<DocEntry> interface_docs();

}  // namespace tamsil::describe
