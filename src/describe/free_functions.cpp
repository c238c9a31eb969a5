// The nine exported functions that belong to no service, in the order in which
// the API description lists them.
#include <cstdint>
#include <type_traits>

#include "describe/function_rows.hpp"
#include "describe/function_texts.hpp"
#include "describe/services.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {

namespace {

// api_guard returns the guard value: in C a u64, described as the GuardValue
// pattern, a u64 with a meaning of its own.
static_assert(std::is_same_v<::GuardValue, uint64_t>);
static_assert(std::is_same_v<decltype(::api_guard), ::GuardValue() noexcept>);

constexpr FunctionRow kFreeFunctions[] = {
    TAMSIL_FUNCTION(init_logging, fn_text::kInitLogging, "config"),
    TAMSIL_FUNCTION(process_log_messages, fn_text::kProcessLogMessages, "f"),
    function_row<GuardValue() noexcept>("api_guard", fn_text::kApiGuard),
    TAMSIL_FUNCTION(version_tamsil_data, fn_text::kVersionTamsilData),
    TAMSIL_FUNCTION(version_low_level_stream, fn_text::kVersionLowLevelStream),
    TAMSIL_FUNCTION(matrix4_from_translation, fn_text::kMatrix4FromTranslation, "x", "y", "z"),
    TAMSIL_FUNCTION(matrix4_from_translation_rotation, fn_text::kMatrix4FromTranslationRotation,
                    "translation", "rotation"),
    TAMSIL_FUNCTION(matrix4_invert, fn_text::kMatrix4Invert, "original"),
    TAMSIL_FUNCTION(quaternion_from_angle_axis, fn_text::kQuaternionFromAngleAxis, "angle_deg",
                    "axis"),
};

}  // namespace

std::vector<FunctionDescription> free_function_descriptions() {
  return build_functions(kFreeFunctions);
}

}  // namespace tamsil::describe
