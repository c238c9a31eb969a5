// The free functions: logging, the API guard, versions and math. They have no
// frame and no error code; none of them can fail.
#include "common/log_queue.hpp"
#include "common/math.hpp"
#include "common/version.hpp"
#include "describe/api_description.hpp"
#include "tamsil.h"

extern "C" {

// Out of memory while (re)initialising or draining the queue has no code to
// report through; the call then does nothing more.
TAMSIL_API void init_logging(LoggerConfiguration config) noexcept {
  try {
    tamsil::LogQueue::instance().init(config);
  } catch (...) {
  }
}

TAMSIL_API void process_log_messages(LogCallback f) noexcept {
  try {
    tamsil::LogQueue::instance().drain(f);
  } catch (...) {
  }
}

// The description is built, hashed and dropped on every call. Building it can
// fail only by running out of memory (or a broken definition, which the tests
// rule out); there is no code to report that through, so the call returns 0.
TAMSIL_API GuardValue api_guard(void) noexcept {
  try {
    return tamsil::describe::api_description().hash();
  } catch (...) {
    return 0;
  }
}

TAMSIL_API Version version_tamsil_data(void) noexcept { return tamsil::dialect_version(); }

TAMSIL_API Version version_low_level_stream(void) noexcept {
  return tamsil::stream_format_version();
}

TAMSIL_API Matrix4f32 matrix4_from_translation(float x, float y, float z) noexcept {
  return tamsil::math::from_translation(x, y, z);
}

TAMSIL_API Matrix4f32 matrix4_from_translation_rotation(const Vector3f32* translation,
                                                        const Quaternionf32* rotation) noexcept {
  if (translation == nullptr || rotation == nullptr) return tamsil::math::nan_matrix();
  return tamsil::math::from_translation_rotation(*translation, *rotation);
}

TAMSIL_API Matrix4f32 matrix4_invert(const Matrix4f32* original) noexcept {
  if (original == nullptr) return tamsil::math::nan_matrix();
  return tamsil::math::invert(*original);
}

TAMSIL_API Quaternionf32 quaternion_from_angle_axis(float angle_deg,
                                                    const Vector3f32* axis) noexcept {
  if (axis == nullptr) return Quaternionf32{};
  return tamsil::math::from_angle_axis(angle_deg, *axis);
}

}  // extern "C"
