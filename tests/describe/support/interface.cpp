/*
 * Keeps one static list of type descriptions and answers lookups by scanning it. The field and
 * variant lookups go through interface_type first and then search the record they get. All three
 * return references to static storage, so callers may hold them for the rest of the run.
 */
#include "describe/support/interface.hpp"

#include <gtest/gtest.h>

#include "describe/interface_types.hpp"
#include "describe/support/notation.hpp"

namespace tamsil::describe {

const std::vector<TypeDescription>& interface_types() {
  static const std::vector<TypeDescription> types = interface_type_descriptions();
  return types;
}

// Compares the rendered notation, so a slice is found as "Sliceu8" and an error enumeration by its
// own name.
const TypeDescription& interface_type(std::string_view name) {
  for (const auto& type : interface_types()) {
    if (notation(type) == name) return type;
  }
  ADD_FAILURE() << "no description of " << name;
  // ADD_FAILURE does not end the test, so a valid reference must still be returned; being static,
  // it outlives the call.
  static const TypeDescription none = TypeDescription::primitive(PrimitiveKind::Void);
  return none;
}

const FieldDescription& field_of(std::string_view type, std::string_view field) {
  if (const auto* record = interface_type(type).structure_record()) {
    for (const auto& f : record->fields) {
      if (f.name == field) return f;
    }
  }
  ADD_FAILURE() << "no field " << type << "." << field;
  static const FieldDescription none{
      "", Visibility::Public, TypeDescription::primitive(PrimitiveKind::Void), {}};
  return none;
}

const VariantDescription& variant_of(std::string_view type, std::string_view variant) {
  if (const auto* record = interface_type(type).enum_record()) {
    for (const auto& v : record->variants) {
      if (v.name == variant) return v;
    }
  }
  ADD_FAILURE() << "no variant " << type << "::" << variant;
  static const VariantDescription none{"", 0, {}};
  return none;
}

// The entries point at documentation inside the static list and copy none of it. Keys look like
// "Mesh.vertices" or "LogLevel::Error".
std::vector<DocEntry> interface_docs() {
  std::vector<DocEntry> docs;
  for (const auto& type : interface_types()) {
    const std::string name = notation(type);
    if (const auto* o = std::get_if<OpaqueRecord>(&type.value)) {
      docs.push_back({name, &o->doc, false});
    }
    if (const auto* e = type.enum_record()) {
      docs.push_back({name, &e->doc, false});
      for (const auto& v : e->variants) docs.push_back({name + "::" + v.name, &v.doc, false});
    }
    if (const auto* s = type.structure_record()) {
      // A pattern that has a structure record takes its texts from a template, and its fields
      // inherit the flag.
      const bool from_template = type.kind() == TypeKind::Pattern;
      docs.push_back({name, &s->doc, from_template});
      for (const auto& f : s->fields) {
        docs.push_back({name + "." + f.name, &f.doc, from_template});
      }
    }
  }
  return docs;
}

}  // namespace tamsil::describe
