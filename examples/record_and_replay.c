/* Example user of libtamsil's C interface: prints the library's two versions
 * and a transform built and inverted by the math functions. */
#include <stdio.h>

#include "tamsil.h"

static void print_version(const char* what, Version v) {
  printf("%-18s %u.%u.%u (build %lld)\n", what, v.major, v.minor, v.patch, (long long)v.build);
}

static void print_matrix(const char* what, const Matrix4f32* m) {
  printf("%s\n", what);
  for (int r = 0; r < 4; ++r) {
    printf("  ");
    for (int c = 0; c < 4; ++c) printf("%9.4f", (double)m->m[4 * c + r] + 0.0); /* + 0.0: print -0 as 0 */
    printf("\n");
  }
}

int main(void) {
  print_version("stream format", version_low_level_stream());
  print_version("data layer", version_tamsil_data());

  Vector3f32 up = {0.0f, 1.0f, 0.0f};
  Quaternionf32 turn = quaternion_from_angle_axis(90.0f, &up);
  Vector3f32 position = {1.0f, 1.6f, -2.0f};
  Matrix4f32 pose = matrix4_from_translation_rotation(&position, &turn);
  Matrix4f32 view = matrix4_invert(&pose);
  print_matrix("head pose (90 degrees about y at 1, 1.6, -2):", &pose);
  print_matrix("its inverse, the view matrix:", &view);
  return 0;
}
