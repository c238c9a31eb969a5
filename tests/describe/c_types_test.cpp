// How the C types of parameters and results are described: primitives,
// strings, pointers of every level, arrays and the guard value.
#include <gtest/gtest.h>

#include <cstdint>

#include "describe/support/interface.hpp"
#include "describe/support/notation.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {
namespace {

// Each fixed-width C type must give the primitive of the same width and signedness, so a swapped
// mapping such as int32_t to U32 fails on its own row.
TEST(CTypesTest, Primitives) {
  const struct {
    TypeDescription described;
    PrimitiveKind kind;
  } cases[] = {
      {type_description<void>(), PrimitiveKind::Void},
      {type_description<bool>(), PrimitiveKind::Bool},
      {type_description<uint8_t>(), PrimitiveKind::U8},
      {type_description<uint16_t>(), PrimitiveKind::U16},
      {type_description<uint32_t>(), PrimitiveKind::U32},
      {type_description<uint64_t>(), PrimitiveKind::U64},
      {type_description<int8_t>(), PrimitiveKind::I8},
      {type_description<int16_t>(), PrimitiveKind::I16},
      {type_description<int32_t>(), PrimitiveKind::I32},
      {type_description<int64_t>(), PrimitiveKind::I64},
      {type_description<float>(), PrimitiveKind::F32},
      {type_description<double>(), PrimitiveKind::F64},
  };
  for (const auto& c : cases) {
    // The cast gives the failure message a printable number for the kind.
    EXPECT_EQ(c.described, TypeDescription::primitive(c.kind)) << static_cast<int>(c.kind);
  }
}

// Some C types are described by meaning rather than by form: const char* becomes a string pattern
// and not a const pointer, and the callbacks are patterns too. Both notation and kind are checked
// because the notation "Error" alone would not tell the pattern from a plain enumeration.
TEST(CTypesTest, PointersArraysAndPatterns) {
  const struct {
    TypeDescription described;
    const char* notation;
    TypeKind kind;
  } cases[] = {
      {type_description<const char*>(), "AsciiString", TypeKind::Pattern},
      {type_description<GuardValue>(), "GuardValue", TypeKind::Pattern},
      {type_description<const void*>(), "const void*", TypeKind::ConstPointer},
      {type_description<void*>(), "void*", TypeKind::MutPointer},
      {type_description<const Vector3f32*>(), "const Vector3f32*", TypeKind::ConstPointer},
      {type_description<Version*>(), "Version*", TypeKind::MutPointer},
      {type_description<WorldReader*>(), "WorldReader*", TypeKind::MutPointer},
      {type_description<const WorldReader*>(), "const WorldReader*", TypeKind::ConstPointer},
      {type_description<WorldReader**>(), "WorldReader**", TypeKind::MutPointer},
      {type_description<ConnectionReadyState*>(), "ConnectionReadyState*", TypeKind::MutPointer},
      {type_description<Point3f32[3]>(), "[Point3f32; 3]", TypeKind::Array},
      {type_description<::Error>(), "Error", TypeKind::Pattern},
      {type_description<LogCallback>(), "LogCallback", TypeKind::Pattern},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notation(c.described), c.notation);
    EXPECT_EQ(c.described.kind(), c.kind) << c.notation;
  }
  // TypeKind::Pattern covers several patterns, so the exact one is checked separately.
  EXPECT_EQ(type_description<const char*>().pattern_kind(), PatternKind::AsciiString);
  EXPECT_EQ(type_description<GuardValue>().pattern_kind(), PatternKind::GuardValue);
}

// Unwraps WorldView** one level at a time down to the opaque type. If a level were not a mutable
// pointer, std::get would throw and fail the test. The references point into `handle`, which
// therefore has to stay a named local.
TEST(CTypesTest, APointerHoldsTheFullPointee) {
  const TypeDescription handle = type_description<WorldView**>();
  const auto& outer = std::get<MutPointerType>(handle.value);
  const auto& inner = std::get<MutPointerType>(outer.pointee->value);
  EXPECT_EQ(*inner.pointee, interface_type("WorldView"));
  // The expected Box is newly made, so equality has to go by the type held and not by its address.
  EXPECT_EQ(std::get<ConstPointerType>(type_description<const Matrix4f32*>().value).pointee,
            Box<TypeDescription>(interface_type("Matrix4f32")));
}

}  // namespace
}  // namespace tamsil::describe
