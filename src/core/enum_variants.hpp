// The enumerations of the recorded records and their variant indices.
//
// A record stores an enumeration as the u32 index of its variant, that is its
// position in the enumeration's declaration. For most enumerations the index
// is the C value; ShapeType (no value 4) and ColliderType (starting at 1) are
// the exceptions. Each table row lists the C values in variant order, so the
// index of a C value is its position in the row and a C value that is not in
// the row has no variant at all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tamsil.h"

namespace tamsil {

struct EnumVariants {
  std::string_view name;
  std::span<const uint32_t> c_values;  // c_values[i] is the C value of variant i

  constexpr uint32_t count() const { return static_cast<uint32_t>(c_values.size()); }

  // The variant index of `c_value`, or nothing when no variant has it.
  constexpr std::optional<uint32_t> index_of(uint32_t c_value) const {
    for (uint32_t i = 0; i < count(); ++i) {
      if (c_values[i] == c_value) return i;
    }
    return std::nullopt;
  }
};

namespace enum_values {
inline constexpr std::array<uint32_t, 5> kShapeType = {
    ShapeType_Point, ShapeType_Line, ShapeType_Triangle, ShapeType_AABB, ShapeType_Sphere};
inline constexpr std::array<uint32_t, 2> kColliderType = {ColliderType_Physical,
                                                          ColliderType_Trigger};
inline constexpr std::array<uint32_t, 3> kBlinkStatePerEye = {
    BlinkStatePerEye_Invalid, BlinkStatePerEye_Open, BlinkStatePerEye_Close};
inline constexpr std::array<uint32_t, 5> kXRInputDevice = {
    XRInputDevice_Unknown, XRInputDevice_Left, XRInputDevice_Right, XRInputDevice_Gamepad,
    XRInputDevice_Other};
inline constexpr std::array<uint32_t, 2> kImageFormat = {ImageFormat_Unknown,
                                                         ImageFormat_RawMonochromeU8};
inline constexpr std::array<uint32_t, 2> kVideoFormat = {VideoFormat_Unknown,
                                                         VideoFormat_CommonVideoH264v1};
inline constexpr std::array<uint32_t, 2> kVideoTrack = {VideoTrack_Unknown,
                                                        VideoTrack_RenderedGame};
inline constexpr std::array<uint32_t, 4> kFrameType = {
    FrameType_Unknown, FrameType_Init, FrameType_KeyFrame, FrameType_DependsOnPrior};
}  // namespace enum_values

inline constexpr EnumVariants kShapeTypeVariants{"ShapeType", enum_values::kShapeType};
inline constexpr EnumVariants kColliderTypeVariants{"ColliderType", enum_values::kColliderType};
inline constexpr EnumVariants kBlinkStatePerEyeVariants{"BlinkStatePerEye",
                                                        enum_values::kBlinkStatePerEye};
inline constexpr EnumVariants kXRInputDeviceVariants{"XRInputDevice", enum_values::kXRInputDevice};
inline constexpr EnumVariants kImageFormatVariants{"ImageFormat", enum_values::kImageFormat};
inline constexpr EnumVariants kVideoFormatVariants{"VideoFormat", enum_values::kVideoFormat};
inline constexpr EnumVariants kVideoTrackVariants{"VideoTrack", enum_values::kVideoTrack};
inline constexpr EnumVariants kFrameTypeVariants{"FrameType", enum_values::kFrameType};

}  // namespace tamsil
