/*
 * Builds, multiplies and inverts 4x4 float matrices held column by column, so a translation sits
 * in m[12] to m[14]. invert() divides by determinant() and gets its cofactors from submatrix() and
 * determinant3(). Float sums depend on their grouping, so reordering terms can change the last
 * bits of a result.
 */
#include "common/math.hpp"

#include <bit>
#include <cstdint>

#include "common/fault.hpp"
#include "common/trig.hpp"

namespace tamsil::math {

namespace {

// Element (row r, column c) of a column-major matrix.
inline float at(const Matrix4f32& m, size_t r, size_t c) { return m.m[4 * c + r]; }

}  // namespace

Matrix4f32 from_translation(float x, float y, float z) {
  Matrix4f32 out{};
  out.m[0] = out.m[5] = out.m[10] = out.m[15] = 1.0f;
  out.m[12] = x;
  out.m[13] = y;
  out.m[14] = z;
  return out;
}

Matrix4f32 multiply(const Matrix4f32& a, const Matrix4f32& b) {
  Matrix4f32 out{};
  for (size_t c = 0; c < 4; ++c) {
    for (size_t r = 0; r < 4; ++r) {
      float sum = at(a, r, 0) * at(b, 0, c);
      sum = sum + at(a, r, 1) * at(b, 1, c);
      sum = sum + at(a, r, 2) * at(b, 2, c);
      sum = sum + at(a, r, 3) * at(b, 3, c);
      out.m[4 * c + r] = sum;
    }
  }
  return out;
}

// Expects a unit quaternion, as nothing here normalises it. With w = z = 0.7071, zz and wz are
// about 1, so the first column becomes (0, 1, 0): a quarter turn about z. The rotation applies
// first, then the translation.
Matrix4f32 from_translation_rotation(const Vector3f32& t, const Quaternionf32& q) {
  const float w = q.s, x = q.v.x, y = q.v.y, z = q.v.z;
  const float x2 = x + x, y2 = y + y, z2 = z + z;
  const float xx = x * x2, yy = y * y2, zz = z * z2;
  const float xy = y * x2, xz = z * x2, yz = z * y2;
  const float wx = w * x2, wy = w * y2, wz = w * z2;

  Matrix4f32 rotation{};
  rotation.m[0] = (1.0f - yy) - zz;   // R00
  rotation.m[1] = xy + wz;            // R10
  rotation.m[2] = xz - wy;            // R20
  rotation.m[4] = xy - wz;            // R01
  rotation.m[5] = (1.0f - xx) - zz;   // R11
  rotation.m[6] = yz + wx;            // R21
  rotation.m[8] = xz + wy;            // R02
  rotation.m[9] = yz - wx;            // R12
  rotation.m[10] = (1.0f - xx) - yy;  // R22
  rotation.m[15] = 1.0f;

  const Matrix4f32 translation = from_translation(t.x, t.y, t.z);
  return multiply(multiply(translation, rotation), identity());
}

// Takes the column before the row and writes the nine remaining elements row by row, the layout
// determinant3() expects.
Minor3 submatrix(const Matrix4f32& m, size_t column, size_t row) {
  TAMSIL_CHECK(column < 4 && row < 4, "submatrix index out of range");
  Minor3 out{};
  size_t k = 0;
  for (size_t r = 0; r < 4; ++r) {
    if (r == row) continue;
    for (size_t c = 0; c < 4; ++c) {
      if (c == column) continue;
      out[k++] = at(m, r, c);
    }
  }
  return out;
}

float determinant3(const Minor3& s) {
  const float a = (s[4] * s[8] - s[7] * s[5]) * s[0];
  const float b = (s[3] * s[8] - s[5] * s[6]) * s[1];
  const float c = (s[3] * s[7] - s[4] * s[6]) * s[2];
  return (a - b) + c;
}

Matrix4f32 nan_matrix() {
  Matrix4f32 out;
  for (float& v : out.m) v = std::bit_cast<float>(uint32_t{0x7FC00000u});
  return out;
}

// The k values are 2x2 minors of rows 2 and 3, shared by the 3x3 minors p, q, u and v; the last
// line expands along row 0.
float determinant(const Matrix4f32& original) {
  const float* m = original.m;
  const float k1 = m[15] * m[10] - m[11] * m[14];
  const float k2 = m[2] * m[11] - m[3] * m[10];
  const float k3 = m[15] * m[2] - m[14] * m[3];
  const float k4 = m[2] * m[7] - m[3] * m[6];
  const float k5 = m[15] * m[6] - m[14] * m[7];
  const float k6 = m[11] * m[6] - m[10] * m[7];

  const float p = m[13] * k6 + (m[5] * k1 - m[9] * k5);
  const float q = m[13] * k2 + (m[1] * k1 - m[9] * k3);
  const float u = (m[1] * k5 - k3 * m[5]) + m[13] * k4;
  const float v = k4 * m[9] + (k6 * m[1] - k2 * m[5]);

  return (u * m[8] + (p * m[0] - q * m[4])) - v * m[12];
}

Matrix4f32 invert(const Matrix4f32& original) {
  const float det = determinant(original);
  // Only an exact zero stops here; a tiny determinant goes on and may overflow the reciprocal.
  if (det == 0.0f) return nan_matrix();
  const float inv = 1.0f / det;

  Matrix4f32 out{};
  for (size_t i = 0; i < 4; ++i) {
    for (size_t j = 0; j < 4; ++j) {
      const float sign = ((i + j) & 1) != 0 ? -1.0f : 1.0f;
      // Dropping column i and row j for the element at row i, column j does the adjugate's
      // transpose: row 0, column 1 uses the minor without column 0 and row 1, negated.
      const float adjugate = determinant3(submatrix(original, i, j)) * sign;
      out.m[i + 4 * j] = adjugate * inv;
    }
  }
  return out;
}

// The axis must have unit length to give a unit quaternion. The sine and cosine are of half the
// angle in radians: 180 degrees gives about 1.5708.
Quaternionf32 from_angle_axis(float angle_deg, const Vector3f32& axis) {
  const float half = (angle_deg / 57.29578f) * 0.5f;
  const SinCos sc = sin_cos(half);
  const float k = sc.sin;
  return Quaternionf32{sc.cos, Vector3f32{axis.x * k, axis.y * k, axis.z * k}};
}

}  // namespace tamsil::math
