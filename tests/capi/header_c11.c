/* Compiled as strict C11 with -pedantic -Werror: the header must stay plain C. */
#include "tamsil.h"

#include <stdio.h>

/* The structures as C lays them out must match the table the C++ tests check. */
#define TAMSIL_ABI_STRUCT(T, size) _Static_assert(sizeof(T) == (size), #T " size")
#define TAMSIL_ABI_FIELD(T, field, offset) \
  _Static_assert(offsetof(T, field) == (offset), #T "." #field " offset")
#define TAMSIL_ABI_ASSERT(condition, text) _Static_assert(condition, text)
#include "header_layout.h"

int main(void) {
  Vector3f32 axis = {0.0f, 0.0f, 1.0f};
  Quaternionf32 q = quaternion_from_angle_axis(90.0f, &axis);
  Vector3f32 t = {1.0f, 2.0f, 3.0f};
  Matrix4f32 m = matrix4_from_translation_rotation(&t, &q);
  Matrix4f32 inv = matrix4_invert(&m);
  Version v = version_low_level_stream();
  GuardValue guard = api_guard();
  Error code = Error_Ok;
  LogLevel level = LogLevel_Trace;
  printf("%u %u %f %f\n", (unsigned)code, (unsigned)level, (double)m.m[12], (double)inv.m[12]);
  return v.major == 2 && guard != 0 ? 0 : 1;
}
