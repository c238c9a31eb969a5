/*
 * Turns the constant rows into owned description trees. A Describe<T>::build() hands its row, or
 * its element's Builder, to a function here, which calls the Builder of each contained type and so
 * re-enters type_description<T>() until it reaches types that contain none, such as primitives and
 * opaque handles. Names of generic types are composed from the names of their arguments and
 * compared with the C names. The functions keep no state between calls, and a mismatch or an
 * unexpected kind ends in a fault, not in a partial description.
 */
#include "describe/rows.hpp"

#include <string>
#include <utility>
#include <vector>

#include "common/fault.hpp"
#include "common/str_cat.hpp"
#include "describe/texts.hpp"

namespace tamsil::describe {

namespace {

// The generic naming rule: the base name, then the names of the generic
// arguments with no separator.
std::string composed_name(std::string_view base, Builder argument) {
  std::string name(base);
  // argument() builds the argument's whole description just to read its name; the temporary lives
  // until the end of this statement, long enough for the append. A null Builder marks a structure
  // that is not generic.
  if (argument != nullptr) name += argument().name();
  return name;
}

// Has an effect for generic names only: TAMSIL_DESCRIBE_STRUCT passes #Type as both the base and
// the C name, so those two are equal by construction.
void check_c_name(std::string_view composed, std::string_view c_name) {
  TAMSIL_CHECK(composed == c_name,
               cat("the composed name ", composed, " is not the C name ", c_name));
}

// Slices and options have no FieldRow, so their two members are made here; the static_assert in
// their macros vouches for the layout instead.
FieldDescription private_field(std::string_view name, TypeDescription type, std::string_view doc) {
  return FieldDescription{std::string(name), Visibility::Private, std::move(type),
                          DocLines::from_text(doc)};
}

TypeDescription pattern_struct(PatternKind kind, StructRecord record) {
  switch (kind) {
    case PatternKind::Slice:
      return TypeDescription::pattern(PatternType{SlicePattern{std::move(record)}});
    case PatternKind::SliceMut:
      return TypeDescription::pattern(PatternType{SliceMutPattern{std::move(record)}});
    case PatternKind::Option:
      return TypeDescription::pattern(PatternType{OptionPattern{std::move(record)}});
    default:
      // No return follows, so control must not come back from internal_fault.
      internal_fault(cat("pattern kind ", static_cast<int>(kind), " holds no structure"));
  }
}

}  // namespace

TypeDescription build_struct(const StructRow& row) {
  std::string name = composed_name(row.base_name, row.generic_argument);
  // Runs before the fields are built, and before name is moved into the record below.
  check_c_name(name, row.c_name);
  std::vector<FieldDescription> fields;
  fields.reserve(row.fields.size());
  // Only name, visibility, type and doc go into the description; offset and size serve the
  // compile-time coverage check. field.type() builds the member's full subtree, through pointers
  // too, so rows must not form a cycle: a structure that reached itself would recurse without end.
  for (const FieldRow& field : row.fields) {
    fields.push_back(FieldDescription{std::string(field.name), field.visibility, field.type(),
                                      DocLines::from_text(field.doc)});
  }
  return TypeDescription::structure(StructRecord{
      std::move(name), std::move(fields), DocLines::from_text(row.doc), std::string(row.ns)});
}

EnumRecord build_enum(const EnumRow& row) {
  std::vector<VariantDescription> variants;
  variants.reserve(row.variants.size());
  for (const VariantRow& variant : row.variants) {
    // Looks the row up again by its value. variants_ascend rules out duplicate values, so the
    // search finds this same row and the order is kept.
    variants.push_back(build_variant(row, variant.value));
  }
  return EnumRecord{std::string(row.name), std::move(variants), DocLines::from_text(row.doc),
                    std::string(row.ns)};
}

// Linear search for an exact match. A ShapeType value of 4 equals none of its five rows, so the
// loop runs out and the fault below is reached.
VariantDescription build_variant(const EnumRow& row, uint64_t value) {
  for (const VariantRow& variant : row.variants) {
    if (variant.value == value) {
      return VariantDescription{std::string(variant.name), variant.value,
                                DocLines::from_text(variant.doc)};
    }
  }
  internal_fault(cat(value, " is not a variant of ", row.name));
}

TypeDescription build_opaque(std::string_view name, std::string_view ns, std::string_view doc) {
  return TypeDescription::opaque(
      OpaqueRecord{std::string(name), DocLines::from_text(doc), std::string(ns)});
}

TypeDescription build_slice(PatternKind kind, std::string_view c_name, Builder element) {
  // Must come first: is_mut is false for every kind but SliceMut, so another kind would otherwise
  // be built as a read-only slice.
  TAMSIL_CHECK(kind == PatternKind::Slice || kind == PatternKind::SliceMut,
               "a slice is a Slice or SliceMut pattern");
  const bool is_mut = kind == PatternKind::SliceMut;
  TypeDescription data =
      is_mut ? TypeDescription::mut_pointer(element()) : TypeDescription::const_pointer(element());
  // data, then len: the order that is_slice_layout asserts for the C structure.
  std::vector<FieldDescription> fields;
  fields.push_back(
      private_field("data", std::move(data), is_mut ? text::kSliceMutData : text::kSliceData));
  fields.push_back(
      private_field("len", TypeDescription::primitive(PrimitiveKind::U64), text::kSliceLen));
  std::string name = composed_name(is_mut ? "SliceMut" : "Slice", element);
  check_c_name(name, c_name);
  return pattern_struct(kind,
                        StructRecord{std::move(name), std::move(fields),
                                     DocLines::from_text(is_mut ? text::kSliceMut : text::kSlice),
                                     std::string(kEmptyNamespace)});
}

TypeDescription build_option(std::string_view c_name, Builder element) {
  std::vector<FieldDescription> fields;
  fields.push_back(private_field("t", element(), text::kOptionT));
  // Described as U8, not Bool, in line with the uint8_t that is_option_layout requires of the
  // member.
  fields.push_back(
      private_field("is_some", TypeDescription::primitive(PrimitiveKind::U8), text::kOptionIsSome));
  std::string name = composed_name("Option", element);
  check_c_name(name, c_name);
  return pattern_struct(PatternKind::Option, StructRecord{std::move(name), std::move(fields),
                                                          DocLines::from_text(text::kOption),
                                                          std::string(kEmptyNamespace)});
}

Signature build_signature(std::span<const std::string_view> names, std::span<const Builder> params,
                          Builder result) {
  // The loop below is bounded by params but also indexes names, so unequal lengths would read past
  // the shorter span.
  TAMSIL_CHECK(names.size() == params.size(), "a signature names each of its parameters");
  // result is called unconditionally and must not be null. A callback returning void passes
  // type_description<void>, unlike a generic argument, where void becomes a null Builder.
  Signature signature{{}, result()};
  signature.params.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    signature.params.push_back(ParameterDescription{std::string(names[i]), params[i]()});
  }
  return signature;
}

TypeDescription build_callback(std::string_view name, std::span<const std::string_view> names,
                               std::span<const Builder> params, Builder result) {
  return TypeDescription::pattern(
      PatternType{CallbackPattern{std::string(name), build_signature(names, params, result)}});
}

// type_description() comes here for const char* and for the GuardValue tag. BoolPattern is
// distinct from the Bool primitive that type_description<bool>() returns.
TypeDescription build_pattern_without_members(PatternKind kind) {
  switch (kind) {
    case PatternKind::AsciiString:
      return TypeDescription::pattern(PatternType{AsciiStringPattern{}});
    case PatternKind::GuardValue:
      return TypeDescription::pattern(PatternType{GuardValuePattern{}});
    case PatternKind::Bool:
      return TypeDescription::pattern(PatternType{BoolPattern{}});
    default:
      internal_fault(cat("pattern kind ", static_cast<int>(kind), " has members"));
  }
}

}  // namespace tamsil::describe
