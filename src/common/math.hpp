// Matrix and quaternion operations in single precision. Every product, sum and
// difference is its own rounded float step, in the grouping written here; the
// build forbids contraction into fused multiply-adds.
#pragma once

#include <array>
#include <cstddef>

#include "tamsil.h"

namespace tamsil::math {

using Minor3 = std::array<float, 9>;

// The identity translated by (x, y, z).
Matrix4f32 from_translation(float x, float y, float z);

// T * R * S with S the unit scale: rotates by `rotation`, then translates.
// Every term of the products is kept, so an infinite or NaN component spreads.
Matrix4f32 from_translation_rotation(const Vector3f32& translation, const Quaternionf32& rotation);

// The determinant, in the grouping that invert() uses.
float determinant(const Matrix4f32& m);

// The inverse by the adjugate; 16 NaNs (bits 0x7FC00000) when the
// determinant is +0 or -0.
Matrix4f32 invert(const Matrix4f32& original);

// The rotation by `angle_deg` degrees about `axis` (not normalised).
Quaternionf32 from_angle_axis(float angle_deg, const Vector3f32& axis);

// The 3x3 minor of `m` without column `column` and row `row`, row by row.
// An index above 3 is an internal fault.
Minor3 submatrix(const Matrix4f32& m, size_t column, size_t row);

// ((s4*s8 - s7*s5)*s0 - (s3*s8 - s5*s6)*s1) + (s3*s7 - s4*s6)*s2
float determinant3(const Minor3& s);

// 16 quiet NaNs with the bit pattern 0x7FC00000.
Matrix4f32 nan_matrix();

// a * b, each element the sum of its four products in order.
Matrix4f32 multiply(const Matrix4f32& a, const Matrix4f32& b);

inline Matrix4f32 identity() { return from_translation(0.0f, 0.0f, 0.0f); }

}  // namespace tamsil::math
