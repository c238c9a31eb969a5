/*
 * Builds type descriptions and answers questions about their name, namespace and underlying
 * record. The factories wrap a value in the matching variant alternative without checking it, and
 * that alternative alone fixes the kind. The queries then probe the variant, and some also look
 * inside a pattern for the record it carries. Views and pointers they return into a record last
 * only as long as the description stays alive and unchanged.
 */
#include "describe/type_description.hpp"

#include <array>
#include <utility>

#include "common/fault.hpp"
#include "common/str_cat.hpp"

namespace tamsil::describe {

namespace {

// One row per primitive, in code order; void has no name.
constexpr std::array<std::string_view, 12> kPrimitiveNames = {
    "", "bool", "u8", "u16", "u32", "u64", "i8", "i16", "i32", "i64", "f32", "f64",
};

}  // namespace

std::optional<std::string_view> primitive_name(PrimitiveKind kind) {
  const auto code = static_cast<size_t>(kind);
  // Code 0 is void, and the upper bound catches values cast from outside the enumeration. F32 has
  // code 10 and yields "f32"; a code of 12 yields nothing.
  if (code == 0 || code >= kPrimitiveNames.size()) return std::nullopt;
  return kPrimitiveNames[code];
}

// Void is accepted here, as Signature needs it for an empty result; only name() rejects it.
TypeDescription TypeDescription::primitive(PrimitiveKind kind) { return {PrimitiveType{kind}}; }

TypeDescription TypeDescription::array(TypeDescription element, uint64_t length) {
  return {ArrayType{std::move(element), length}};
}

TypeDescription TypeDescription::enumeration(EnumRecord record) { return {std::move(record)}; }

TypeDescription TypeDescription::opaque(OpaqueRecord record) { return {std::move(record)}; }

TypeDescription TypeDescription::structure(StructRecord record) { return {std::move(record)}; }

TypeDescription TypeDescription::fn_pointer(Signature signature) {
  return {FnPointerType{std::move(signature)}};
}

TypeDescription TypeDescription::const_pointer(TypeDescription pointee) {
  return {ConstPointerType{std::move(pointee)}};
}

TypeDescription TypeDescription::mut_pointer(TypeDescription pointee) {
  return {MutPointerType{std::move(pointee)}};
}

TypeDescription TypeDescription::pattern(PatternType pattern) { return {std::move(pattern)}; }

std::optional<PatternKind> TypeDescription::pattern_kind() const {
  if (const auto* p = std::get_if<PatternType>(&value)) return p->kind();
  return std::nullopt;
}

std::string TypeDescription::name() const {
  if (const auto* p = std::get_if<PrimitiveType>(&value)) {
    const auto name = primitive_name(p->kind);
    TAMSIL_CHECK(name.has_value(), "void has no name in composed names");
    return std::string(*name);
  }
  if (const auto* e = std::get_if<EnumRecord>(&value)) return e->name;
  if (const auto* o = std::get_if<OpaqueRecord>(&value)) return o->name;
  if (const auto* s = std::get_if<StructRecord>(&value)) return s->name;
  // Arrays, pointers, function pointers and patterns end here; a slice pattern reports kind 8,
  // although it holds a named structure. The call must not return, since no value follows it.
  internal_fault(
      cat("a description of kind ", static_cast<int>(kind()), " has no name in composed names"));
}

std::optional<std::string_view> TypeDescription::namespace_name() const {
  if (const auto* o = std::get_if<OpaqueRecord>(&value)) return o->ns;
  // Going through enum_record() and structure_record() also covers the patterns that wrap a
  // record.
  if (const auto* e = enum_record()) return e->ns;
  if (const auto* s = structure_record()) return s->ns;
  return std::nullopt;
}

const StructRecord* TypeDescription::structure_record() const {
  if (const auto* s = std::get_if<StructRecord>(&value)) return s;
  const auto* p = std::get_if<PatternType>(&value);
  if (p == nullptr) return nullptr;
  if (const auto* s = std::get_if<SlicePattern>(&p->value)) return &s->structure;
  if (const auto* s = std::get_if<SliceMutPattern>(&p->value)) return &s->structure;
  if (const auto* s = std::get_if<OptionPattern>(&p->value)) return &s->structure;
  return nullptr;
}

const EnumRecord* TypeDescription::enum_record() const {
  if (const auto* e = std::get_if<EnumRecord>(&value)) return e;
  const auto* p = std::get_if<PatternType>(&value);
  if (p == nullptr) return nullptr;
  // The result is the wrapped enumeration; the success variant beside it has to be read from the
  // pattern itself.
  if (const auto* e = std::get_if<ErrorEnumPattern>(&p->value)) return &e->enumeration;
  return nullptr;
}

}  // namespace tamsil::describe
