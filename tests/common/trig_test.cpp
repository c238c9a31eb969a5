#include "common/trig.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/math.hpp"

namespace tamsil::math {
namespace {

struct Row {
  uint32_t x;
  uint32_t sin;
  uint32_t cos;
};

// sin and cos correctly rounded to float, worked out to 400 bits apart from
// this library: small and large angles, either side of the change of
// reduction method at 2^27, floats next to multiples of pi/2, the half angles
// of whole degrees that a rotation takes, and the largest float.
constexpr Row kCorrectlyRounded[] = {
    {0x00000000u, 0x00000000u, 0x3F800000u},  // 0.0
    {0x80000000u, 0x80000000u, 0x3F800000u},  // -0.0
    {0x00000001u, 0x00000001u, 0x3F800000u},  // 1.401298464324817e-45
    {0x0DA24260u, 0x0DA24260u, 0x3F800000u},  // 1.0000000031710769e-30
    {0x322BCC77u, 0x322BCC77u, 0x3F800000u},  // 9.99999993922529e-09
    {0x3A83126Fu, 0x3A83126Eu, 0x3F7FFFF8u},  // 0.0010000000474974513
    {0x3F000000u, 0x3EF57744u, 0x3F60A940u},  // 0.5
    {0x3F800000u, 0x3F576AA4u, 0x3F0A5140u},  // 1.0
    {0xBF800000u, 0xBF576AA4u, 0x3F0A5140u},  // -1.0
    {0x3F490FDBu, 0x3F3504F3u, 0x3F3504F3u},  // 0.7853981852531433
    {0x3FC90FDBu, 0x3F800000u, 0xB33BBD2Eu},  // 1.5707963705062866
    {0x40490FDBu, 0xB3BBBD2Eu, 0xBF800000u},  // 3.1415927410125732
    {0x40000000u, 0x3F68C7B7u, 0xBED51133u},  // 2.0
    {0x40400000u, 0x3E1081C3u, 0xBF7D7026u},  // 3.0
    {0xC0200000u, 0xBF193578u, 0xBF4D17BFu},  // -2.5
    {0x4096CBE4u, 0xBF800000u, 0x324CDE2Eu},  // 4.71238899230957
    {0x40C90FDBu, 0x343BBD2Eu, 0x3F800000u},  // 6.2831854820251465
    {0x41200000u, 0xBF0B44F8u, 0xBF56CD64u},  // 10.0
    {0x42C80000u, 0xBF01A12Eu, 0x3F5CC0EEu},  // 100.0
    {0x447A0000u, 0x3F53AE61u, 0x3F0FF813u},  // 1000.0
    {0xC640E6B6u, 0x3F344B08u, 0x3F35BE20u},  // -12345.677734375
    {0x47C35000u, 0x3D126D55u, 0xBF7FD61Cu},  // 100000.0
    {0x49742400u, 0xBEB33259u, 0x3F6FCEFDu},  // 1000000.0
    {0x4B7FFFFFu, 0xBF72BF60u, 0xBEA29962u},  // 16777215.0
    {0x4B800000u, 0xBF47917Cu, 0x3F2056B4u},  // 16777216.0
    {0x4CFFFFFFu, 0xBF072942u, 0xBF59692Bu},  // 134217720.0
    {0x4D000000u, 0xBF436E65u, 0x3F255B29u},  // 134217728.0
    {0x4E6E6B28u, 0x3F0BBC65u, 0x3F567FC6u},  // 1000000000.0
    {0x501502F9u, 0xBEF99A64u, 0x3F5F84C5u},  // 10000000000.0
    {0x58635FA9u, 0x3F7E933Fu, 0x3DD7C630u},  // 999999986991104.0
    {0x60AD78ECu, 0x3F281569u, 0x3F411723u},  // 1.0000000200408773e+20
    {0x7149F2CAu, 0xBF4A89B0u, 0xBF1C9222u},  // 1.0000000150474662e+30
    {0xFE967699u, 0xBF7D39E2u, 0x3E1655CDu},  // -9.999999680285692e+37
    {0x7F7FFFFFu, 0xBF0599B3u, 0x3F5A5F96u},  // 3.4028234663852886e+38
    {0x42DF0D97u, 0xBF800000u, 0x366845E0u},  // 111.52654266357422
    {0x440B687Eu, 0xBF800000u, 0xB6BB5151u},  // 557.6326904296875
    {0x49BFBF88u, 0xBF7FCDB2u, 0xBD2074C2u},  // 1570801.0
    {0x4BEFAF3Bu, 0xBF02B78Eu, 0x3F5C1C8Au},  // 31415926.0
    {0x53B6DD61u, 0x3F5D8CD4u, 0xBF00437Au},  // 1570796339200.0
    {0x3C0EFA35u, 0x3C0EF9BEu, 0x3F7FFD81u},  // 0.008726646192371845
    {0x3D7A35DDu, 0x3D7A0E09u, 0x3F7F85C3u},  // 0.06108652427792549
    {0x3E860A92u, 0x3E8483EEu, 0x3F7746EAu},  // 0.2617993950843811
    {0x3EC90FDAu, 0x3EC3EF15u, 0x3F6C835Fu},  // 0.39269906282424927
    {0x3F46D3F2u, 0x3F336ECAu, 0x3F369795u},  // 0.7766715288162231
    {0x3F490FDAu, 0x3F3504F3u, 0x3F3504F4u},  // 0.7853981256484985
    {0x3F96CBE4u, 0x3F6C835Eu, 0x3EC3EF15u},  // 1.1780972480773926
    {0x3FC7F1E6u, 0x3F7FFD81u, 0x3C0EF9DAu},  // 1.5620696544647217
    {0x3FC90FDAu, 0x3F800000u, 0x33A22169u},  // 1.570796251296997
    {0x4016CBE4u, 0x3F3504F3u, 0xBF3504F3u},  // 2.356194496154785
    {0x404880E0u, 0x3C0EFA2Bu, 0xBF7FFD81u},  // 3.1328659057617188
    {0x40490FDAu, 0x34222169u, 0xBF800000u},  // 3.141592502593994
    {0x40C90FDAu, 0xB4A22169u, 0x3F800000u},  // 6.283185005187988
    {0xBEC90FDAu, 0xBEC3EF15u, 0x3F6C835Fu},  // -0.39269906282424927
};

TEST(TrigTest, GivesTheCorrectlyRoundedBitsOfTheTable) {
  for (const Row& row : kCorrectlyRounded) {
    const float x = std::bit_cast<float>(row.x);
    const SinCos sc = sin_cos(x);
    EXPECT_EQ(std::bit_cast<uint32_t>(sc.sin), row.sin)
        << "sin of " << x << std::hex << " (0x" << row.x << ")";
    EXPECT_EQ(std::bit_cast<uint32_t>(sc.cos), row.cos)
        << "cos of " << x << std::hex << " (0x" << row.x << ")";
    EXPECT_EQ(std::bit_cast<uint32_t>(sine(x)), row.sin);
    EXPECT_EQ(std::bit_cast<uint32_t>(cosine(x)), row.cos);
  }
}

uint32_t ulp_distance(float a, float b) {
  const auto ordered = [](float f) {
    const auto bits = static_cast<int64_t>(std::bit_cast<uint32_t>(f));
    return bits >= 0x80000000 ? 0x80000000 - bits : bits;
  };
  const int64_t d = ordered(a) - ordered(b);
  return static_cast<uint32_t>(d < 0 ? -d : d);
}

// Every 61st float from 0 to 2^16 and its negation, against the C runtime's
// double-precision functions rounded to float: within one unit in the last
// place everywhere (the table above pins the exact bits).
TEST(TrigTest, StaysWithinOneUnitOfTheDoublePrecisionRuntime) {
  const uint32_t end = std::bit_cast<uint32_t>(0x1p16f);
  uint32_t worst = 0;
  for (uint32_t bits = 0; bits < end; bits += 61) {
    for (const float x : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
      const SinCos sc = sin_cos(x);
      const auto s = static_cast<float>(std::sin(static_cast<double>(x)));
      const auto c = static_cast<float>(std::cos(static_cast<double>(x)));
      worst = std::max({worst, ulp_distance(sc.sin, s), ulp_distance(sc.cos, c)});
      ASSERT_LE(ulp_distance(sc.sin, s), 1u) << "sin of " << x;
      ASSERT_LE(ulp_distance(sc.cos, c), 1u) << "cos of " << x;
    }
  }
  EXPECT_LE(worst, 1u);
}

// The cosine of 2861650809978880 lies 2^-30 units above the midpoint of two
// floats: the double result rounds to the midpoint, and then to the even float
// below, one unit under the correctly rounded 0x3F08AEBF.
TEST(TrigTest, RoundsTwiceWhereTheExactValueLiesAtAMidpoint) {
  const SinCos sc = sin_cos(std::bit_cast<float>(0x5922AA80u));
  EXPECT_EQ(std::bit_cast<uint32_t>(sc.cos), 0x3F08AEBEu);
  EXPECT_EQ(std::bit_cast<uint32_t>(sc.sin), 0xBF587522u);
}

TEST(TrigTest, KeepsTheSignOfZeroAndGivesNanForInfinitiesAndNan) {
  EXPECT_EQ(std::bit_cast<uint32_t>(sine(-0.0f)), 0x80000000u);
  EXPECT_EQ(cosine(-0.0f), 1.0f);
  for (const float x :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(sine(x))) << x;
    EXPECT_TRUE(std::isnan(cosine(x))) << x;
  }
}

// A rotation's components come from these functions, so the same angle gives
// the same quaternion on every platform.
TEST(TrigTest, RotationsTakeTheirComponentsFromTheTable) {
  struct Case {
    float angle_deg;
    uint32_t s;
    uint32_t y;
  };
  // Half angles whose float sine or cosine glibc's sinf/cosf miss by one
  // unit; the components here are the correctly rounded ones.
  constexpr Case kCases[] = {
      {-681.5f, 0x3F71AFD1u, 0x3EA8CD38u}, {-486.5f, 0xBEE6734Du, 0x3F649A45u},
      {-337.0f, 0xBF7ADC59u, 0xBE4C2719u}, {-151.5f, 0x3E7C0F9Au, 0xBF781F84u},
      {-87.5f, 0x3F38ECD9u, 0xBF3106FFu},  {26.0f, 0x3F797051u, 0x3E665991u},
      {93.0f, 0x3F303801u, 0x3F39B222u},   {206.0f, 0xBE66598Eu, 0x3F797051u},
      {339.0f, 0xBF7BB698u, 0x3E3A9BF7u},  {557.5f, 0x3E1BC632u, 0xBF7D0543u},
  };
  for (const Case& c : kCases) {
    const Quaternionf32 q = from_angle_axis(c.angle_deg, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(std::bit_cast<uint32_t>(q.s), c.s) << c.angle_deg;
    EXPECT_EQ(std::bit_cast<uint32_t>(q.v.y), c.y) << c.angle_deg;
    EXPECT_EQ(q.v.x, 0.0f) << c.angle_deg;
  }
}

}  // namespace
}  // namespace tamsil::math
