/*
 * Tests the value behaviour of type and function descriptions: kinds, deep copies, the total
 * order, equality and the names used in composed names. Small builders make descriptions with
 * empty documentation and namespace, so that a case differs only in what it is about. The ordering
 * tests check which member decides first by letting later members point the other way.
 */
#include "describe/type_description.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <utility>
#include <vector>

#include "common/fault.hpp"
#include "describe/function_description.hpp"
#include "describe/support/notation.hpp"

namespace tamsil::describe {
namespace {

TypeDescription prim(PrimitiveKind kind) { return TypeDescription::primitive(kind); }

TypeDescription opaque(std::string name) {
  return TypeDescription::opaque(OpaqueRecord{std::move(name), {}, ""});
}

// Builds the vector with push_back rather than a braced list, which would copy the description
// instead of moving it.
TypeDescription one_field_struct(std::string name, std::string field, Visibility visibility,
                                 TypeDescription type) {
  std::vector<FieldDescription> fields;
  fields.push_back(FieldDescription{std::move(field), visibility, std::move(type), {}});
  return TypeDescription::structure(StructRecord{std::move(name), std::move(fields), {}, ""});
}

TypeDescription enumeration(std::string name, std::vector<VariantDescription> variants) {
  return TypeDescription::enumeration(EnumRecord{std::move(name), std::move(variants), {}, ""});
}

// Builds one description of every kind, and checks that pattern_kind has a value for a pattern and
// is empty for another kind.
TEST(TypeDescriptionTest, KindIsTheTagOfTheDescription) {
  EXPECT_EQ(prim(PrimitiveKind::U8).kind(), TypeKind::Primitive);
  EXPECT_EQ(TypeDescription::array(prim(PrimitiveKind::F32), 16).kind(), TypeKind::Array);
  EXPECT_EQ(enumeration("E", {}).kind(), TypeKind::Enum);
  EXPECT_EQ(opaque("H").kind(), TypeKind::Opaque);
  EXPECT_EQ(one_field_struct("S", "f", Visibility::Public, prim(PrimitiveKind::U8)).kind(),
            TypeKind::Struct);
  EXPECT_EQ(TypeDescription::fn_pointer(Signature{{}, prim(PrimitiveKind::Void)}).kind(),
            TypeKind::FnPointer);
  EXPECT_EQ(TypeDescription::const_pointer(prim(PrimitiveKind::Void)).kind(),
            TypeKind::ConstPointer);
  EXPECT_EQ(TypeDescription::mut_pointer(prim(PrimitiveKind::Void)).kind(), TypeKind::MutPointer);
  const auto guard = TypeDescription::pattern(PatternType{GuardValuePattern{}});
  EXPECT_EQ(guard.kind(), TypeKind::Pattern);
  EXPECT_EQ(guard.pattern_kind(), PatternKind::GuardValue);
  EXPECT_EQ(opaque("H").pattern_kind(), std::nullopt);
}

// Pointees and field types sit behind boxes, so a copy that shared them would still compare equal
// at first. Only the change to the nested field below tells a deep copy from a shared one.
TEST(TypeDescriptionTest, CopiesAreDeepAndEqual) {
  TypeDescription original = TypeDescription::mut_pointer(
      one_field_struct("S", "f", Visibility::Public, prim(PrimitiveKind::U8)));
  TypeDescription copy = original;
  EXPECT_EQ(copy, original);

  // Change the copy's nested field: the original keeps its own.
  auto& pointee = *std::get<MutPointerType>(copy.value).pointee;
  // Reaches through the pointer into the struct, two levels down, where sharing would show.
  std::get<StructRecord>(pointee.value).fields[0].name = "g";
  EXPECT_NE(copy, original);
  EXPECT_EQ(
      notation(*std::get<StructRecord>(std::get<MutPointerType>(original.value).pointee->value)
                    .fields[0]
                    .type),
      "u8");
  EXPECT_EQ(std::get<StructRecord>(std::get<MutPointerType>(original.value).pointee->value)
                .fields[0]
                .name,
            "f");

  // Assignment replaces a primitive with a pointer, so the target changes its kind as well as its
  // contents.
  TypeDescription assigned = prim(PrimitiveKind::Void);
  assigned = original;
  EXPECT_EQ(assigned, original);
}

// Moving a box hands its content to the new one. Reading the old box must throw InternalFault
// instead of following an empty pointer.
TEST(TypeDescriptionTest, AMovedFromBoxIsAFaultNotACrash) {
  Box<TypeDescription> box(prim(PrimitiveKind::U8));
  Box<TypeDescription> taken(std::move(box));
  EXPECT_EQ(notation(*taken), "u8");
  EXPECT_THROW((void)*box, InternalFault);  // NOLINT: use after move is the point
}

// Pairs (a, b) with a < b in the type order.
struct OrderCase {
  const char* name;
  TypeDescription a;
  TypeDescription b;
};

// Each row isolates one rule of the order. Where two members differ, the earlier one must win: a
// field named "a" precedes "b" although its visibility and type alone would sort it later.
TEST(TypeDescriptionTest, TypeOrderComparesKindThenMembers) {
  const auto slice_u8 = [](std::string name) {
    return TypeDescription::pattern(
        PatternType{SlicePattern{StructRecord{std::move(name), {}, {}, ""}}});
  };
  const auto variant = [](std::string name, uint64_t value) {
    return VariantDescription{std::move(name), value, {}};
  };
  // The enumeration is the same for both arguments, Ok = 0 and Panic = 2. Only the separate
  // success variant differs, so the order has to reach that last member to tell the two apart.
  const auto error_enum = [&](uint64_t success) {
    return TypeDescription::pattern(PatternType{
        ErrorEnumPattern{EnumRecord{"Error", {variant("Ok", 0), variant("Panic", 2)}, {}, "common"},
                         variant("Ok", success)}});
  };
  // Several rows would come out reversed under another rule. I64 has code 9 and F32 code 10, yet
  // "f32" sorts before "i64" by name. In the byte row the third bytes are 'c' (0x63) and 0xFF;
  // read as signed, 0xFF would be -1 and come first. The slice "Z" precedes the callback "A"
  // because the pattern kind is compared before the name.
  const OrderCase cases[] = {
      {"kind first: a struct before a pointer",
       one_field_struct("Z", "z", Visibility::Public, prim(PrimitiveKind::U8)),
       TypeDescription::const_pointer(prim(PrimitiveKind::Void))},
      {"primitives by code", prim(PrimitiveKind::I64), prim(PrimitiveKind::F32)},
      {"capitals before small letters", opaque("SliceMesh"), opaque("Slicei64")},
      {"a prefix first", opaque("ab"), opaque("abc")},
      {"the empty name first", opaque(""), opaque("A")},
      {"bytes compare unsigned", opaque("abc\xFF"), opaque("ab\xFF")},
      {"pointee decides: X* before X**", TypeDescription::mut_pointer(opaque("WorldReader")),
       TypeDescription::mut_pointer(TypeDescription::mut_pointer(opaque("WorldReader")))},
      {"arrays by element, then length", TypeDescription::array(prim(PrimitiveKind::F32), 16),
       TypeDescription::array(prim(PrimitiveKind::F32), 17)},
      {"public before private",
       one_field_struct("S", "f", Visibility::Public, prim(PrimitiveKind::U8)),
       one_field_struct("S", "f", Visibility::Private, prim(PrimitiveKind::U8))},
      {"a field's name before its type",
       one_field_struct("S", "a", Visibility::Private, prim(PrimitiveKind::U64)),
       one_field_struct("S", "b", Visibility::Public, prim(PrimitiveKind::U8))},
      {"variants by name, then value", enumeration("E", {variant("A", 9)}),
       enumeration("E", {variant("B", 0)})},
      {"shorter variant list first", enumeration("E", {variant("A", 0)}),
       enumeration("E", {variant("A", 0), variant("B", 1)})},
      {"variant value", enumeration("E", {variant("A", 1)}), enumeration("E", {variant("A", 2)})},
      {"pattern kind first", slice_u8("Z"),
       TypeDescription::pattern(
           PatternType{CallbackPattern{"A", {{}, prim(PrimitiveKind::Void)}}})},
      {"error enumeration: its success variant last", error_enum(0), error_enum(1)},
  };
  // Both directions are checked, so an order that answered "less" either way would fail. The
  // inequality is a check of its own, because C++ derives != from == and not from <=>.
  for (const auto& c : cases) {
    EXPECT_EQ(c.a <=> c.b, std::strong_ordering::less) << c.name;
    EXPECT_EQ(c.b <=> c.a, std::strong_ordering::greater) << c.name;
    EXPECT_NE(c.a, c.b) << c.name;
  }
}

// With no members to compare, only the pattern kind counts: two separately built values are equal,
// and AsciiString sorts before GuardValue.
TEST(TypeDescriptionTest, PatternsWithoutMembersOfOneKindAreEqual) {
  const auto ascii = TypeDescription::pattern(PatternType{AsciiStringPattern{}});
  EXPECT_EQ(ascii <=> TypeDescription::pattern(PatternType{AsciiStringPattern{}}),
            std::strong_ordering::equal);
  EXPECT_LT(ascii, TypeDescription::pattern(PatternType{GuardValuePattern{}}));
}

// The members are compared in the order name, documentation, namespace, signature; the last three
// are tested by setting a later member against an earlier one.
TEST(TypeDescriptionTest, FunctionsCompareByNameDocNamespaceThenSignature) {
  const auto function = [](std::string name, std::vector<std::string> doc, std::string ns,
                           PrimitiveKind result) {
    return FunctionDescription{std::move(name), DocLines::from_lines(std::move(doc)), std::move(ns),
                               Signature{{}, prim(result)}};
  };
  EXPECT_EQ(function("f", {" a"}, "", PrimitiveKind::Void),
            function("f", {" a"}, "", PrimitiveKind::Void));
  // Documentation " a" wins over " b" although namespace "z" would sort after the empty one.
  EXPECT_LT(function("f", {" a"}, "z", PrimitiveKind::Void),
            function("f", {" b"}, "", PrimitiveKind::Void));
  // One line is a prefix of two, so the shorter text comes first even though F32 sorts after Void.
  EXPECT_LT(function("f", {" a"}, "", PrimitiveKind::F32),
            function("f", {" a", ""}, "", PrimitiveKind::Void));
  // With everything else equal, the result type decides.
  EXPECT_LT(function("f", {}, "", PrimitiveKind::Void), function("f", {}, "", PrimitiveKind::U8));
}

// Primitives give their short name; enumerations, opaque types and structures give their own. Such
// names are the parts of composed ones, as "u8" is in "Sliceu8".
TEST(TypeDescriptionTest, NameIsTheNameInComposedNames) {
  EXPECT_EQ(prim(PrimitiveKind::U8).name(), "u8");
  EXPECT_EQ(prim(PrimitiveKind::F32).name(), "f32");
  EXPECT_EQ(prim(PrimitiveKind::Bool).name(), "bool");
  EXPECT_EQ(prim(PrimitiveKind::F64).name(), "f64");
  EXPECT_EQ(enumeration("TrackedData", {}).name(), "TrackedData");
  EXPECT_EQ(opaque("WorldView").name(), "WorldView");
  EXPECT_EQ(one_field_struct("Mesh", "f", Visibility::Public, prim(PrimitiveKind::U8)).name(),
            "Mesh");
}

// name() refuses these with a fault, whereas notation() renders them, for example "void" or "[u8;
// 2]". The two functions are not interchangeable.
TEST(TypeDescriptionTest, KindsThatAreNeverGenericArgumentsHaveNoName) {
  EXPECT_THROW((void)prim(PrimitiveKind::Void).name(), InternalFault);
  EXPECT_THROW((void)TypeDescription::const_pointer(opaque("A")).name(), InternalFault);
  EXPECT_THROW((void)TypeDescription::array(prim(PrimitiveKind::U8), 2).name(), InternalFault);
  EXPECT_THROW((void)TypeDescription::pattern(PatternType{AsciiStringPattern{}}).name(),
               InternalFault);
}

// Ties the numeric codes to the names. Primitives sort by code, so renumbering the enumeration
// would change the type order as well.
TEST(TypeDescriptionTest, PrimitiveNamesFollowTheCodes) {
  const char* names[] = {"bool", "u8",  "u16", "u32", "u64", "i8",
                         "i16",  "i32", "i64", "f32", "f64"};
  EXPECT_EQ(primitive_name(PrimitiveKind::Void), std::nullopt);
  // Codes start at 1 and the array at 0: code 10 reads names[9], which is "f32".
  for (int code = 1; code <= 11; ++code) {
    EXPECT_EQ(primitive_name(static_cast<PrimitiveKind>(code)), names[code - 1]) << code;
  }
}

}  // namespace
}  // namespace tamsil::describe
