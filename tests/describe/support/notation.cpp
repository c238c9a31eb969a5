/*
 * Renders type descriptions as short text and collects the descriptions nested in them. notation
 * recurses through arrays and pointers and leaves patterns to pattern_notation, while walk and
 * walk_signature call each other to get through callbacks and function pointers. The gtest
 * printers reuse the same text, so a failed comparison shows "u8" or "WorldReader**".
 */
#include "describe/support/notation.hpp"

#include <variant>

namespace tamsil::describe {

namespace {

// Tests the alternatives one by one; what is left must be an option, otherwise the last std::get
// throws std::bad_variant_access.
std::string pattern_notation(const PatternType& pattern) {
  if (std::holds_alternative<AsciiStringPattern>(pattern.value)) return "AsciiString";
  if (std::holds_alternative<GuardValuePattern>(pattern.value)) return "GuardValue";
  if (std::holds_alternative<BoolPattern>(pattern.value)) return "Bool";
  if (const auto* e = std::get_if<ErrorEnumPattern>(&pattern.value)) return e->enumeration.name;
  if (const auto* c = std::get_if<CallbackPattern>(&pattern.value)) return c->name;
  if (const auto* s = std::get_if<SlicePattern>(&pattern.value)) return s->structure.name;
  if (const auto* s = std::get_if<SliceMutPattern>(&pattern.value)) return s->structure.name;
  return std::get<OptionPattern>(pattern.value).structure.name;
}

// The result comes before the parameters, which fixes the order of walk's output.
void walk_signature(const Signature& signature, std::vector<const TypeDescription*>& out) {
  walk(*signature.result, out);
  for (const auto& param : signature.params) walk(*param.type, out);
}

}  // namespace

// Pointers add their star after the pointee's text: a mutable pointer to a mutable pointer to
// WorldReader gives "WorldReader*" and then "WorldReader**". Equal text does not prove equal
// types, because all function pointers render as "fn".
std::string notation(const TypeDescription& type) {
  switch (type.kind()) {
    case TypeKind::Primitive: {
      const auto name = primitive_name(std::get<PrimitiveType>(type.value).kind);
      // Void is the primitive without a name, so it is spelled out here.
      return name ? std::string(*name) : "void";
    }
    case TypeKind::Array: {
      const auto& array = std::get<ArrayType>(type.value);
      return "[" + notation(*array.element) + "; " + std::to_string(array.length) + "]";
    }
    case TypeKind::Enum:
      return std::get<EnumRecord>(type.value).name;
    case TypeKind::Opaque:
      return std::get<OpaqueRecord>(type.value).name;
    case TypeKind::Struct:
      return std::get<StructRecord>(type.value).name;
    case TypeKind::FnPointer:
      return "fn";
    case TypeKind::ConstPointer:
      return "const " + notation(*std::get<ConstPointerType>(type.value).pointee) + "*";
    case TypeKind::MutPointer:
      return notation(*std::get<MutPointerType>(type.value).pointee) + "*";
    case TypeKind::Pattern:
      return pattern_notation(std::get<PatternType>(type.value));
  }
  return "?";
}

std::string parameters_notation(const Signature& signature) {
  std::string out;
  for (const auto& param : signature.params) {
    if (!out.empty()) out += ", ";
    out += param.name + ": " + notation(*param.type);
  }
  return out;
}

std::string lines_of(const DocLines& doc) {
  std::string out = std::to_string(doc.size()) + " lines";
  // The bars make leading and trailing spaces visible, and an empty line shows as "||".
  for (const auto& line : doc.lines) out += "\n  |" + line + "|";
  return out;
}

// The collected pointers refer into `type`, so they hold only while it lives unchanged. A
// description reached along two paths is a separate copy and is listed twice.
void walk(const TypeDescription& type, std::vector<const TypeDescription*>& out) {
  out.push_back(&type);
  if (const auto* s = type.structure_record()) {
    for (const auto& field : s->fields) walk(*field.type, out);
  }
  if (const auto* a = std::get_if<ArrayType>(&type.value)) walk(*a->element, out);
  if (const auto* p = std::get_if<ConstPointerType>(&type.value)) walk(*p->pointee, out);
  if (const auto* p = std::get_if<MutPointerType>(&type.value)) walk(*p->pointee, out);
  if (const auto* f = std::get_if<FnPointerType>(&type.value)) walk_signature(f->signature, out);
  if (const auto* p = std::get_if<PatternType>(&type.value)) {
    if (const auto* c = std::get_if<CallbackPattern>(&p->value)) walk_signature(c->signature, out);
  }
}

// gtest finds PrintTo by argument-dependent lookup, so the overloads must stay in the namespace of
// their types.
void PrintTo(const TypeDescription& type, std::ostream* os) { *os << notation(type); }

void PrintTo(const DocLines& doc, std::ostream* os) { *os << lines_of(doc); }

}  // namespace tamsil::describe
