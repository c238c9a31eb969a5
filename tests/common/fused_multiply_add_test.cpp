#include "common/fused_multiply_add.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tamsil::math {
namespace {

struct Row {
  uint32_t a;
  uint32_t b;
  uint32_t c;
  uint32_t result;
};

// Correctly rounded results: the first three are exact values just off a
// midpoint between two floats, where a double sum rounded to float lands on
// the midpoint and rounds to the wrong neighbour; then cancellation, a
// subnormal result, the largest float, and the sign of zero.
constexpr Row kRows[] = {
    {0x3F800800u, 0x3F800800u, 0x21800000u, 0x3F801001u},
    {0x3F800800u, 0x3F800800u, 0xA1800000u, 0x3F801000u},
    {0xBF800800u, 0x3F800800u, 0xA1800000u, 0xBF801001u},
    {0x3F800001u, 0x3F7FFFFFu, 0xBF800000u, 0x337FFFFEu},
    {0x40400000u, 0x3EAAAAABu, 0xBF800000u, 0x33000000u},
    {0x1C800000u, 0x1C800000u, 0x00000000u, 0x00000200u},
    {0x1C800000u, 0x1CC00000u, 0x00000001u, 0x00000301u},
    {0x7F7FFFFFu, 0x40000000u, 0xFF7FFFFFu, 0x7F7FFFFFu},
    {0x3DCCCCCDu, 0x41200000u, 0xBF800000u, 0x32800000u},
    {0x80000000u, 0x3F800000u, 0x00000000u, 0x00000000u},
};

TEST(FusedMultiplyAddTest, RoundsOnceToTheNearestFloat) {
  for (const Row& row : kRows) {
    const float a = std::bit_cast<float>(row.a);
    const float b = std::bit_cast<float>(row.b);
    const float c = std::bit_cast<float>(row.c);
    EXPECT_EQ(std::bit_cast<uint32_t>(fused_multiply_add(a, b, c)), row.result)
        << std::hexfloat << a << " * " << b << " + " << c;
  }
}

TEST(FusedMultiplyAddTest, InfinitiesAndNanPassThrough) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(fused_multiply_add(inf, 2.0f, 1.0f), inf);
  EXPECT_EQ(fused_multiply_add(2.0f, 3.0f, -inf), -inf);
  EXPECT_TRUE(std::isnan(fused_multiply_add(inf, 0.0f, 1.0f)));
  EXPECT_TRUE(std::isnan(fused_multiply_add(inf, 1.0f, -inf)));
  EXPECT_TRUE(std::isnan(fused_multiply_add(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f)));
}

}  // namespace
}  // namespace tamsil::math
