// The C layout of every structure of the public header, checked at compile
// time. The test body only makes the executable carry the checks.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "tamsil.h"

#define TAMSIL_ABI_STRUCT(T, size)                          \
  static_assert(sizeof(T) == (size), #T " size");           \
  static_assert(std::is_trivially_copyable_v<T>, #T " copy"); \
  static_assert(std::is_standard_layout_v<T>, #T " layout")
#define TAMSIL_ABI_FIELD(T, field, offset) \
  static_assert(offsetof(T, field) == (offset), #T "." #field " offset")

TAMSIL_ABI_STRUCT(Vector3f32, 12);
TAMSIL_ABI_FIELD(Vector3f32, z, 8);
TAMSIL_ABI_STRUCT(Point2f32, 8);
TAMSIL_ABI_FIELD(Point2f32, y, 4);
TAMSIL_ABI_STRUCT(Point3f32, 12);
TAMSIL_ABI_FIELD(Point3f32, z, 8);
TAMSIL_ABI_STRUCT(Quaternionf32, 16);
TAMSIL_ABI_FIELD(Quaternionf32, s, 0);
TAMSIL_ABI_FIELD(Quaternionf32, v, 4);
TAMSIL_ABI_STRUCT(Matrix4f32, 64);
TAMSIL_ABI_STRUCT(Rayf32, 24);
TAMSIL_ABI_FIELD(Rayf32, direction, 12);
TAMSIL_ABI_STRUCT(Version, 16);
TAMSIL_ABI_FIELD(Version, minor, 1);
TAMSIL_ABI_FIELD(Version, patch, 2);
TAMSIL_ABI_FIELD(Version, build, 8);
TAMSIL_ABI_STRUCT(LoggerConfiguration, 8);
TAMSIL_ABI_FIELD(LoggerConfiguration, max_log_wait_ms, 4);
TAMSIL_ABI_STRUCT(LogMessage, 32);
TAMSIL_ABI_FIELD(LogMessage, message, 8);
TAMSIL_ABI_FIELD(LogMessage, file, 16);
TAMSIL_ABI_FIELD(LogMessage, line, 24);

static_assert(sizeof(Error) == 4 && sizeof(LogLevel) == 4, "enumerations are 32-bit");
static_assert(Error_Ok == 0 && Error_NullPointerPassed == 1 && Error_Panic == 2 && Error_Error == 3);
static_assert(LogLevel_Off == 0 && LogLevel_Error == 1 && LogLevel_Warn == 2 && LogLevel_Info == 3 &&
              LogLevel_Debug == 4 && LogLevel_Trace == 5);

TEST(HeaderLayout, IsCheckedAtCompileTime) { SUCCEED(); }
