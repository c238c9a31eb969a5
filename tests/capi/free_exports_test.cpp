// The free functions through the shared library's exported symbols.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/project_files.hpp"
#include "tamsil.h"

namespace {

bool all_canonical_nan(const Matrix4f32& m) {
  for (float v : m.m) {
    if (std::bit_cast<uint32_t>(v) != 0x7FC00000u) return false;
  }
  return true;
}

TEST(FreeExports, VersionsOnEveryCall) {
  for (int i = 0; i < 2; ++i) {
    const Version s = version_low_level_stream();
    EXPECT_EQ(s.major, 2);
    EXPECT_EQ(s.minor, 0);
    EXPECT_EQ(s.patch, 0);
    EXPECT_EQ(s.build, 4660);
    const Version d = version_tamsil_data();
    EXPECT_EQ(d.major, 4);
    EXPECT_EQ(d.minor, 0);
    EXPECT_EQ(d.patch, 0);
    EXPECT_EQ(d.build, 4660);
  }
}

TEST(FreeExports, MathThroughTheExports) {
  const Matrix4f32 t = matrix4_from_translation(1, 2, 3);
  EXPECT_EQ(t.m[12], 1.0f);
  EXPECT_EQ(t.m[13], 2.0f);
  EXPECT_EQ(t.m[14], 3.0f);
  const Vector3f32 axis{0, 0, 1};
  const Quaternionf32 q = quaternion_from_angle_axis(90.0f, &axis);
  const Vector3f32 translation{1, 2, 3};
  const Matrix4f32 m = matrix4_from_translation_rotation(&translation, &q);
  EXPECT_NEAR(m.m[1], 1.0f, 1e-6f);
  const Matrix4f32 inv = matrix4_invert(&m);
  EXPECT_NEAR(inv.m[12], -2.0f, 1e-5f);  // rotating back (1, 2, 3) by -90 degrees about z
  EXPECT_NEAR(inv.m[13], 1.0f, 1e-5f);
  EXPECT_NEAR(inv.m[14], -3.0f, 1e-5f);
}

TEST(FreeExports, NullPointersGiveNaNMatricesAndTheZeroQuaternion) {
  const Vector3f32 v{1, 2, 3};
  const Quaternionf32 q{1, {0, 0, 0}};
  EXPECT_TRUE(all_canonical_nan(matrix4_from_translation_rotation(nullptr, &q)));
  EXPECT_TRUE(all_canonical_nan(matrix4_from_translation_rotation(&v, nullptr)));
  EXPECT_TRUE(all_canonical_nan(matrix4_invert(nullptr)));
  const Quaternionf32 zero = quaternion_from_angle_axis(45.0f, nullptr);
  EXPECT_EQ(zero.s, 0.0f);
  EXPECT_EQ(zero.v.x, 0.0f);
  EXPECT_EQ(zero.v.y, 0.0f);
  EXPECT_EQ(zero.v.z, 0.0f);
}

TEST(FreeExports, ApiGuardIsTheSameOnEveryCall) {
  const GuardValue first = api_guard();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(api_guard(), first);
}

// The published guard value (the header's TAMSIL_API_GUARD and the README's
// text) is the one this library computes: a change of the interface that
// changes the guard must publish the new value.
TEST(FreeExports, ApiGuardIsThePublishedValue) {
  EXPECT_EQ(api_guard(), TAMSIL_API_GUARD);

  const std::optional<std::string> readme = tamsil_test::project_file_text("README.md");
  ASSERT_TRUE(readme.has_value()) << tamsil_test::project_path("README.md");
  std::ostringstream published;
  published << "`0x" << std::hex << std::setw(16) << std::setfill('0') << api_guard() << "`";
  EXPECT_NE(readme->find(published.str()), std::string::npos)
      << published.str() << " in the README";
}

// The same angle gives the same rotation bits on every platform: these are
// the correctly rounded components, which some C runtimes' sinf and cosf miss
// by one unit.
TEST(FreeExports, RotationsHaveTheSameBitsEverywhere) {
  struct Case {
    float angle_deg;
    uint32_t s;
    uint32_t y;
  };
  constexpr Case kCases[] = {{26.0f, 0x3F797051u, 0x3E665991u},
                             {93.0f, 0x3F303801u, 0x3F39B222u},
                             {-337.0f, 0xBF7ADC59u, 0xBE4C2719u}};
  const Vector3f32 axis{0, 1, 0};
  for (const Case& c : kCases) {
    const Quaternionf32 q = quaternion_from_angle_axis(c.angle_deg, &axis);
    EXPECT_EQ(std::bit_cast<uint32_t>(q.s), c.s) << c.angle_deg;
    EXPECT_EQ(std::bit_cast<uint32_t>(q.v.y), c.y) << c.angle_deg;
  }
}

std::vector<std::string> g_messages;
void collect(LogMessage m) { g_messages.emplace_back(m.message); }

TEST(FreeExports, LoggingExportsInitAndDrain) {
  init_logging({LogLevel_Trace, 0});
  g_messages.clear();
  process_log_messages(&collect);
  EXPECT_TRUE(g_messages.empty());
  process_log_messages(nullptr);  // nothing queued, nothing called
}

}  // namespace
