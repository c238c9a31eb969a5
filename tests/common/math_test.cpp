/*
 * Checks the construction, inversion and minors of 4x4 matrices and the making of quaternions from
 * an angle in degrees and an axis. Matrices are stored column by column, with element (r, c) at
 * index 4c + r, and the literal indices below rely on that. Results that must be exact are
 * compared for equality, rounded ones within a tolerance. Several tests fix what happens to zero,
 * infinite and NaN input, which callers can observe.
 */
#include "common/math.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/fault.hpp"

namespace tamsil::math {
namespace {

constexpr float kTolerance = 1e-6f;

// The tolerance is absolute and applies to each element. With 0 the values must be equal, though 0
// and -0 still match, and a NaN on either side fails.
void expect_near_matrix(const Matrix4f32& a, const Matrix4f32& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

bool all_canonical_nan(const Matrix4f32& m) {
  for (float v : m.m) {
    // Compares bits because a NaN is unequal even to itself, and because other NaN patterns must
    // be told apart from this one.
    if (std::bit_cast<uint32_t>(v) != 0x7FC00000u) return false;
  }
  return true;
}

TEST(MathTest, TranslationSitsInTheLastColumn) {
  const Matrix4f32 m = from_translation(1, 2, 3);
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], expected[i]) << i;
}

TEST(MathTest, IdentityRotationGivesThePlainTranslation) {
  const Matrix4f32 m = from_translation_rotation({1, 2, 3}, {1, {0, 0, 0}});
  const Matrix4f32 t = from_translation(1, 2, 3);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], t.m[i]) << i;
}

TEST(MathTest, QuarterTurnAboutZTurnsXIntoY) {
  // A quaternion holds the half angle: for 90 degrees, cos 45 and sin 45 are both sqrt(0.5).
  const float h = std::sqrt(0.5f);
  const Matrix4f32 m = from_translation_rotation({0, 0, 0}, {h, {0, 0, h}});
  // Column 0 is the image of the X axis, so a 1 in its row 1 means X lands on Y. Index 4 is row 0
  // of column 1: Y lands on -X.
  EXPECT_NEAR(m.m[1], 1.0f, kTolerance);
  EXPECT_NEAR(m.m[4], -1.0f, kTolerance);
  EXPECT_NEAR(m.m[0], 0.0f, kTolerance);
  EXPECT_NEAR(m.m[5], 0.0f, kTolerance);
  EXPECT_EQ(m.m[10], 1.0f);
  EXPECT_EQ(m.m[15], 1.0f);
}

TEST(MathTest, ZeroQuaternionGivesTheIdentityBlock) {
  // The rotation terms are products of quaternion components and vanish here, leaving the ones on
  // the diagonal. Normalising first would divide by zero and give NaN instead.
  const Matrix4f32 m = from_translation_rotation({4, 5, 6}, {0, {0, 0, 0}});
  const Matrix4f32 t = from_translation(4, 5, 6);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], t.m[i]) << i;
}

TEST(MathTest, InfiniteTranslationSpreadsThroughTheFullProduct) {
  const float inf = std::numeric_limits<float>::infinity();
  const Matrix4f32 m = from_translation_rotation({inf, 0, 0}, {1, {0, 0, 0}});
  // Row 0 of T holds inf, and every element of row 0 multiplies it by a zero
  // of R or S somewhere in the product: the terms are kept, so NaN appears.
  EXPECT_TRUE(std::isnan(m.m[0]));
  EXPECT_TRUE(std::isnan(m.m[4]));
  // Index 5 is row 1, column 1, and row 1 of T holds no infinity.
  EXPECT_FALSE(std::isnan(m.m[5]));
}

TEST(MathTest, InverseOfIdentityAndTranslation) {
  expect_near_matrix(invert(identity()), identity(), 0.0f);
  expect_near_matrix(invert(from_translation(1, 2, 3)), from_translation(-1, -2, -3), 0.0f);
}

TEST(MathTest, InverseTimesOriginalIsTheIdentity) {
  const Quaternionf32 q = from_angle_axis(37.0f, {0.3f, 0.9f, 0.1f});
  Matrix4f32 m = from_translation_rotation({1.5f, -2.0f, 0.25f}, q);
  m.m[0] *= 2.0f;  // a scale, so the inverse is not just a transpose
  // Index 7 is row 3 of column 1. An inverse that took the bottom row to be 0, 0, 0, 1 would fail
  // here.
  m.m[7] = 0.5f;   // and a projective row entry
  const Matrix4f32 product = multiply(m, invert(m));
  expect_near_matrix(product, identity(), 1e-5f);
}

TEST(MathTest, SingularMatricesGiveCanonicalNaNs) {
  Matrix4f32 zero_column = from_translation(1, 2, 3);
  for (int r = 0; r < 4; ++r) zero_column.m[4 + r] = 0.0f;
  EXPECT_TRUE(all_canonical_nan(invert(zero_column)));
  EXPECT_TRUE(all_canonical_nan(invert(Matrix4f32{})));
}

TEST(MathTest, NaNDeterminantIsNotZeroAndGivesNaNs) {
  Matrix4f32 m = identity();
  // A NaN determinant compares unequal to 0, so the singular case is not taken and the NaN spreads
  // by arithmetic. Its bits are not fixed then, hence isnan and not the canonical pattern.
  m.m[0] = std::numeric_limits<float>::quiet_NaN();
  const Matrix4f32 inv = invert(m);
  for (float v : inv.m) EXPECT_TRUE(std::isnan(v));
}

TEST(MathTest, SubmatrixDropsTheNamedColumnAndRow) {
  Matrix4f32 m{};
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i);  // (r, c) = 4c + r
  // Without column 1 and row 2: rows 0, 1, 3; columns 0, 2, 3.
  const Minor3 s = submatrix(m, 1, 2);
  // Each value equals its index in m, so the list shows where it came from. The minor is laid out
  // by rows: 0, 8, 12 is row 0 in columns 0, 2 and 3.
  const float expected[9] = {0, 8, 12, 1, 9, 13, 3, 11, 15};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s[i], expected[i]) << i;
  EXPECT_THROW((void)submatrix(m, 4, 0), InternalFault);
  EXPECT_THROW((void)submatrix(m, 0, 4), InternalFault);
}

TEST(MathTest, Determinant3) {
  EXPECT_EQ(determinant3({1, 0, 0, 0, 1, 0, 0, 0, 1}), 1.0f);
  // Expanded along the first row: 2 * (3*2 - 2*1) - 0 + 1 * (1*1 - 3*1) = 8 - 2 = 6.
  EXPECT_EQ(determinant3({2, 0, 1, 1, 3, 2, 1, 1, 2}), 6.0f);
  EXPECT_EQ(determinant3({0, 1, 0, 1, 0, 0, 0, 0, 1}), -1.0f);
  EXPECT_EQ(determinant3({1, 2, 3, 4, 5, 6, 7, 8, 9}), 0.0f);
}

TEST(MathTest, AngleAxisHalfTurnIsNotExactlyZero) {
  const Quaternionf32 q = from_angle_axis(180.0f, {0, 1, 0});
  // cos of the rounded half angle: small but not 0.
  EXPECT_NE(q.s, 0.0f);
  // The tolerance is far below the value itself, so the rounding of the half angle is pinned down,
  // including that it falls just short of a right angle.
  EXPECT_NEAR(q.s, 7.54979013e-08f, 1e-12f);
  EXPECT_EQ(q.v.x, 0.0f);
  EXPECT_NEAR(q.v.y, 1.0f, kTolerance);
  EXPECT_EQ(q.v.z, 0.0f);
}

TEST(MathTest, AngleAxisDoesNotNormaliseTheAxis) {
  const Quaternionf32 q = from_angle_axis(90.0f, {0, 0, 2});
  EXPECT_NEAR(q.s, std::sqrt(0.5f), kTolerance);
  // The sine of 45 degrees times the axis length 2. Callers who want a pure rotation must pass a
  // unit axis.
  EXPECT_NEAR(q.v.z, 1.41421356f, 1e-5f);
  EXPECT_EQ(q.v.x, 0.0f);
}

}  // namespace
}  // namespace tamsil::math
