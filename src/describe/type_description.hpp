// The description records of the C interface: TypeDescription and what it is
// made of (fields, variants, signatures, the records of enumerations, opaque
// handles and structures, the patterns).
//
// Every record is a plain value that owns everything it contains, nested
// descriptions included: a copy is a deep copy, nothing is shared, there is no
// cycle. The constructors check nothing; a record holds what it was given.
// Members are declared in their fixed order, and the defaulted comparisons
// visit them in that order: two records are equal when every member is, and
// <=> gives the type order of the interface description (kind first, then the
// members; strings as unsigned bytes with the shorter first; lists element by
// element with the shorter first).
//
// The kind of a TypeDescription is the index of its variant, so the variant
// alternatives are listed in the order of the TypeKind codes, and those of a
// pattern in the order of the PatternKind codes.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "describe/box.hpp"
#include "describe/doc_lines.hpp"

namespace tamsil::describe {

enum class TypeKind : uint8_t {
  Primitive = 0,
  Array = 1,
  Enum = 2,
  Opaque = 3,
  Struct = 4,
  FnPointer = 5,
  ConstPointer = 6,
  MutPointer = 7,
  Pattern = 8,
};

enum class PrimitiveKind : uint8_t {
  Void = 0,
  Bool = 1,
  U8 = 2,
  U16 = 3,
  U32 = 4,
  U64 = 5,
  I8 = 6,
  I16 = 7,
  I32 = 8,
  I64 = 9,
  F32 = 10,
  F64 = 11,
};

enum class PatternKind : uint8_t {
  AsciiString = 0,
  GuardValue = 1,
  ErrorEnum = 2,
  Slice = 3,
  SliceMut = 4,
  Option = 5,
  Bool = 6,
  Callback = 7,
};

enum class Visibility : uint8_t { Public = 0, Private = 1 };

// The name of a primitive in composed names ("u8", "f32"); void has none.
std::optional<std::string_view> primitive_name(PrimitiveKind kind);

struct TypeDescription;

struct VariantDescription {
  std::string name;
  uint64_t value;  // the number the C enumeration stores
  DocLines doc;

  bool operator==(const VariantDescription&) const = default;
  std::strong_ordering operator<=>(const VariantDescription&) const = default;
};

struct FieldDescription {
  std::string name;
  Visibility visibility;
  Box<TypeDescription> type;
  DocLines doc;

  bool operator==(const FieldDescription&) const = default;
  std::strong_ordering operator<=>(const FieldDescription&) const = default;
};

struct ParameterDescription {
  std::string name;
  Box<TypeDescription> type;

  bool operator==(const ParameterDescription&) const = default;
  std::strong_ordering operator<=>(const ParameterDescription&) const = default;
};

struct Signature {
  std::vector<ParameterDescription> params;
  Box<TypeDescription> result;  // the primitive void when nothing is returned

  bool operator==(const Signature&) const = default;
  std::strong_ordering operator<=>(const Signature&) const = default;
};

struct EnumRecord {
  std::string name;
  std::vector<VariantDescription> variants;  // in declaration order
  DocLines doc;
  std::string ns;

  bool operator==(const EnumRecord&) const = default;
  std::strong_ordering operator<=>(const EnumRecord&) const = default;
};

struct OpaqueRecord {
  std::string name;
  DocLines doc;
  std::string ns;

  bool operator==(const OpaqueRecord&) const = default;
  std::strong_ordering operator<=>(const OpaqueRecord&) const = default;
};

struct StructRecord {
  std::string name;
  std::vector<FieldDescription> fields;  // in C layout order
  DocLines doc;
  std::string ns;

  bool operator==(const StructRecord&) const = default;
  std::strong_ordering operator<=>(const StructRecord&) const = default;
};

// The members of the kinds that are not records of their own.
struct PrimitiveType {
  PrimitiveKind kind;

  bool operator==(const PrimitiveType&) const = default;
  std::strong_ordering operator<=>(const PrimitiveType&) const = default;
};

struct ArrayType {
  Box<TypeDescription> element;
  uint64_t length;

  bool operator==(const ArrayType&) const = default;
  std::strong_ordering operator<=>(const ArrayType&) const = default;
};

struct FnPointerType {
  Signature signature;

  bool operator==(const FnPointerType&) const = default;
  std::strong_ordering operator<=>(const FnPointerType&) const = default;
};

struct ConstPointerType {
  Box<TypeDescription> pointee;

  bool operator==(const ConstPointerType&) const = default;
  std::strong_ordering operator<=>(const ConstPointerType&) const = default;
};

struct MutPointerType {
  Box<TypeDescription> pointee;

  bool operator==(const MutPointerType&) const = default;
  std::strong_ordering operator<=>(const MutPointerType&) const = default;
};

// The patterns. The three without members compare equal among themselves.
struct AsciiStringPattern {
  bool operator==(const AsciiStringPattern&) const = default;
  std::strong_ordering operator<=>(const AsciiStringPattern&) const = default;
};

struct GuardValuePattern {
  bool operator==(const GuardValuePattern&) const = default;
  std::strong_ordering operator<=>(const GuardValuePattern&) const = default;
};

struct ErrorEnumPattern {
  EnumRecord enumeration;
  VariantDescription success;  // a full copy of the variant that means success

  bool operator==(const ErrorEnumPattern&) const = default;
  std::strong_ordering operator<=>(const ErrorEnumPattern&) const = default;
};

struct SlicePattern {
  StructRecord structure;

  bool operator==(const SlicePattern&) const = default;
  std::strong_ordering operator<=>(const SlicePattern&) const = default;
};

struct SliceMutPattern {
  StructRecord structure;

  bool operator==(const SliceMutPattern&) const = default;
  std::strong_ordering operator<=>(const SliceMutPattern&) const = default;
};

struct OptionPattern {
  StructRecord structure;

  bool operator==(const OptionPattern&) const = default;
  std::strong_ordering operator<=>(const OptionPattern&) const = default;
};

struct BoolPattern {
  bool operator==(const BoolPattern&) const = default;
  std::strong_ordering operator<=>(const BoolPattern&) const = default;
};

// A named C function-pointer type; it has neither documentation nor namespace.
struct CallbackPattern {
  std::string name;
  Signature signature;

  bool operator==(const CallbackPattern&) const = default;
  std::strong_ordering operator<=>(const CallbackPattern&) const = default;
};

struct PatternType {
  // Alternatives in PatternKind order.
  std::variant<AsciiStringPattern, GuardValuePattern, ErrorEnumPattern, SlicePattern,
               SliceMutPattern, OptionPattern, BoolPattern, CallbackPattern>
      value;

  PatternKind kind() const { return static_cast<PatternKind>(value.index()); }

  bool operator==(const PatternType&) const = default;
  std::strong_ordering operator<=>(const PatternType&) const = default;
};

struct TypeDescription {
  // Alternatives in TypeKind order.
  std::variant<PrimitiveType, ArrayType, EnumRecord, OpaqueRecord, StructRecord, FnPointerType,
               ConstPointerType, MutPointerType, PatternType>
      value;

  static TypeDescription primitive(PrimitiveKind kind);
  static TypeDescription array(TypeDescription element, uint64_t length);
  static TypeDescription enumeration(EnumRecord record);
  static TypeDescription opaque(OpaqueRecord record);
  static TypeDescription structure(StructRecord record);
  static TypeDescription fn_pointer(Signature signature);
  static TypeDescription const_pointer(TypeDescription pointee);
  static TypeDescription mut_pointer(TypeDescription pointee);
  static TypeDescription pattern(PatternType pattern);

  TypeKind kind() const { return static_cast<TypeKind>(value.index()); }
  // The pattern kind of a Pattern; nothing for the other kinds.
  std::optional<PatternKind> pattern_kind() const;

  // The name under which this type enters a composed generic name: a
  // primitive's name ("u8", "f32"), or the own name of an enumeration, opaque
  // type or structure. Any other description (void included) is never a
  // generic argument of this interface; asking for its name is an internal
  // fault.
  std::string name() const;

  // The namespace of the kinds that carry one: enumerations, opaque types,
  // structures, the error enumeration and the slice, mutable-slice and option
  // patterns. Nothing for the others (primitives, arrays, pointers, function
  // pointers, callbacks and the patterns without members).
  std::optional<std::string_view> namespace_name() const;

  // The structure record of a Struct or of a Slice, SliceMut or Option
  // pattern; null for every other description.
  const StructRecord* structure_record() const;
  // The enumeration record of an Enum or of the error enumeration; null for
  // every other description.
  const EnumRecord* enum_record() const;

  bool operator==(const TypeDescription&) const = default;
  std::strong_ordering operator<=>(const TypeDescription&) const = default;
};

}  // namespace tamsil::describe
