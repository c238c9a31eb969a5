// The stored form of every recorded record type, as one row of fields each.
//
// RecordCodec<T> names, for a record type T, its channel and the layout that
// encode_fields/decode_fields walk (field_codec.hpp). Records are the C types
// of the public header, plus MeshDataVorlin and the two video records, which
// exist only inside the library; a frame number is a bare u32.
//
// encode_record writes a record into the start of `slot` and fills the rest of
// the slot with zeros; it fails only for an enumeration value without a
// variant ("Mismatching parameters."). decode_record reads one record from the
// start of a slot-sized span and never looks at the bytes behind its stored
// form. Neither allocates on success. Records stored as their own bytes
// (kStoredAsIs) are copied whole instead of field by field.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/result.hpp"
#include "core/channel_id.hpp"
#include "core/enum_variants.hpp"
#include "core/field_codec.hpp"
#include "core/mesh_data_record.hpp"
#include "core/video_records.hpp"
#include "tamsil.h"

namespace tamsil {

// The record of the (frame, number) channel: the engine's count of drawn frames.
using FrameNumber = uint32_t;

// The largest slot of any channel: a stack buffer of this size holds every record.
inline constexpr size_t kMaxSlot = 128;

template <class T>
struct RecordCodec;

// The math types and the records that are nested in others, stored in place.
namespace nested_fields {
inline constexpr auto kPoint2 = fields(f32s(offsetof(Point2f32, x)), f32s(offsetof(Point2f32, y)));
inline constexpr auto kPoint3 = fields(f32s(offsetof(Point3f32, x)), f32s(offsetof(Point3f32, y)),
                                       f32s(offsetof(Point3f32, z)));
inline constexpr auto kVector3 = fields(
    f32s(offsetof(Vector3f32, x)), f32s(offsetof(Vector3f32, y)), f32s(offsetof(Vector3f32, z)));
inline constexpr auto kMatrix4 = fields(f32s(offsetof(Matrix4f32, m), 16));
inline constexpr auto kRay =
    join(at(offsetof(Rayf32, origin), kPoint3), at(offsetof(Rayf32, direction), kVector3));
inline constexpr auto kFrameTransform =
    at(offsetof(EntityFrameTransform, local_to_world_matrix), kMatrix4);
inline constexpr auto kColor =
    fields(u8s(offsetof(ColorRGB, r)), u8s(offsetof(ColorRGB, g)), u8s(offsetof(ColorRGB, b)));
inline constexpr auto kDimension =
    fields(u32s(offsetof(FrameDimension, width)), u32s(offsetof(FrameDimension, height)));
inline constexpr auto kShape =
    join(fields(enumeration(offsetof(Shape, shape_type), kShapeTypeVariants)),
         at(offsetof(Shape, points) + 0 * sizeof(Point3f32), kPoint3),
         at(offsetof(Shape, points) + 1 * sizeof(Point3f32), kPoint3),
         at(offsetof(Shape, points) + 2 * sizeof(Point3f32), kPoint3));
}  // namespace nested_fields

// One row per record type: the type, its channel, its fields in declaration
// order. Fields that lie back to back are walked as one run.
#define TAMSIL_RECORD_CODEC(Type, channel, ...)                                     \
  template <>                                                                       \
  struct RecordCodec<Type> {                                                        \
    static constexpr ChannelId kChannel = ChannelId::channel;                       \
    static constexpr auto kDeclared = [] {                                          \
      using namespace nested_fields;                                                \
      return __VA_ARGS__;                                                           \
    }();                                                                            \
    static constexpr auto kFields = merge_runs<merged_count(kDeclared)>(kDeclared); \
    static constexpr RecordLayout kLayout = make_layout<Type>(#Type, kFields);      \
  }

TAMSIL_RECORD_CODEC(FrameNumber, FrameNumber, fields(u32s(0)));
TAMSIL_RECORD_CODEC(StereoProjections, HeadsetProjections,
                    join(at(offsetof(StereoProjections, left), kMatrix4),
                         at(offsetof(StereoProjections, right), kMatrix4)));
TAMSIL_RECORD_CODEC(StereoViews, HeadsetViews,
                    join(at(offsetof(StereoViews, left), kMatrix4),
                         at(offsetof(StereoViews, right), kMatrix4)));
TAMSIL_RECORD_CODEC(CameraPose, CameraPose,
                    at(offsetof(CameraPose, camera_to_world_matrix), kMatrix4));
TAMSIL_RECORD_CODEC(BinocularGaze, GazeBinocular,
                    join(at(offsetof(BinocularGaze, left), kRay),
                         at(offsetof(BinocularGaze, right), kRay)));
TAMSIL_RECORD_CODEC(CombinedGaze, GazeCombined, at(offsetof(CombinedGaze, gaze), kRay));
TAMSIL_RECORD_CODEC(EyeTrackerDeviceTimestamp, GazeDeviceTime,
                    fields(u64s(offsetof(EyeTrackerDeviceTimestamp, time_stamp))));
TAMSIL_RECORD_CODEC(ConvergenceDistance, GazeConvergenceDistance,
                    fields(f32s(offsetof(ConvergenceDistance, distance_m))));
TAMSIL_RECORD_CODEC(PositionGuide, GazePositionGuide,
                    join(at(offsetof(PositionGuide, left), kPoint2),
                         at(offsetof(PositionGuide, right), kPoint2)));
TAMSIL_RECORD_CODEC(PupilSizeAbsolute, GazePupilSize,
                    fields(f32s(offsetof(PupilSizeAbsolute, left_mm)),
                           f32s(offsetof(PupilSizeAbsolute, right_mm))));
TAMSIL_RECORD_CODEC(BlinkState, GazeBlinkState,
                    fields(enumeration(offsetof(BlinkState, left), kBlinkStatePerEyeVariants),
                           enumeration(offsetof(BlinkState, right), kBlinkStatePerEyeVariants)));
TAMSIL_RECORD_CODEC(EntrancePupilData, GazeEntrancePupil,
                    join(at(offsetof(EntrancePupilData, left), kVector3),
                         at(offsetof(EntrancePupilData, right), kVector3)));
TAMSIL_RECORD_CODEC(InstanceLifetime, InstanceLifetime,
                    fields(u64s(offsetof(InstanceLifetime, instance_id)),
                           bools(offsetof(InstanceLifetime, enabled))));
TAMSIL_RECORD_CODEC(ObjectPose, ObjectPose,
                    join(fields(u64s(offsetof(ObjectPose, object_id))),
                         at(offsetof(ObjectPose, frame_transform), kFrameTransform)));
TAMSIL_RECORD_CODEC(ObjectMesh, ObjectMesh,
                    fields(u64s(offsetof(ObjectMesh, object_id)),
                           u64s(offsetof(ObjectMesh, mesh_id))));
TAMSIL_RECORD_CODEC(MeshDataVorlin, MeshData,
                    fields(u64s(offsetof(MeshDataVorlin, mesh_id)),
                           u32s(offsetof(MeshDataVorlin, num_vertices)),
                           u32s(offsetof(MeshDataVorlin, num_indices))));
TAMSIL_RECORD_CODEC(ColliderShape, ColliderGeometry,
                    join(fields(u64s(offsetof(ColliderShape, collider_id)),
                                u64s(offsetof(ColliderShape, object_id)),
                                enumeration(offsetof(ColliderShape, collider_type),
                                            kColliderTypeVariants)),
                         at(offsetof(ColliderShape, shape), kShape)));
TAMSIL_RECORD_CODEC(ColliderPose, ColliderPose,
                    join(fields(u64s(offsetof(ColliderPose, collider_id))),
                         at(offsetof(ColliderPose, frame_transform), kFrameTransform)));
TAMSIL_RECORD_CODEC(Gizmo3D, Gizmo3D,
                    join(fields(u64s(offsetof(Gizmo3D, gizmo_id))),
                         at(offsetof(Gizmo3D, simple_geometry), kShape),
                         at(offsetof(Gizmo3D, frame_transform), kFrameTransform),
                         at(offsetof(Gizmo3D, color), kColor)));
TAMSIL_RECORD_CODEC(ImageDescriptor, ImageFrame,
                    join(fields(u8s(offsetof(ImageDescriptor, track)),
                                enumeration(offsetof(ImageDescriptor, format),
                                            kImageFormatVariants)),
                         at(offsetof(ImageDescriptor, dimensions), kDimension),
                         fields(u32s(offsetof(ImageDescriptor, image_data_length)))));
TAMSIL_RECORD_CODEC(EntityLabelID, EntityLabel,
                    fields(u64s(offsetof(EntityLabelID, entity)),
                           u32s(offsetof(EntityLabelID, label_len))));
TAMSIL_RECORD_CODEC(ControllerButtonState, InputButtonState,
                    fields(enumeration(offsetof(ControllerButtonState, device),
                                       kXRInputDeviceVariants),
                           bools(offsetof(ControllerButtonState, primary_button)),
                           bools(offsetof(ControllerButtonState, primary_touch)),
                           bools(offsetof(ControllerButtonState, primary_2d_axis_click)),
                           bools(offsetof(ControllerButtonState, primary_2d_axis_touch)),
                           bools(offsetof(ControllerButtonState, secondary_button)),
                           bools(offsetof(ControllerButtonState, secondary_touch)),
                           bools(offsetof(ControllerButtonState, secondary_2d_axis_click)),
                           bools(offsetof(ControllerButtonState, secondary_2d_axis_touch)),
                           bools(offsetof(ControllerButtonState, trigger_button)),
                           bools(offsetof(ControllerButtonState, grip_button)),
                           bools(offsetof(ControllerButtonState, menu_button))));
TAMSIL_RECORD_CODEC(ControllerPose, InputPose,
                    join(fields(enumeration(offsetof(ControllerPose, device),
                                            kXRInputDeviceVariants)),
                         at(offsetof(ControllerPose, transform), kFrameTransform)));
TAMSIL_RECORD_CODEC(
    VideoInitDescriptorVorlin, VideoInit,
    join(fields(enumeration(offsetof(VideoInitDescriptorVorlin, format), kVideoFormatVariants),
                enumeration(offsetof(VideoInitDescriptorVorlin, track), kVideoTrackVariants)),
         at(offsetof(VideoInitDescriptorVorlin, dimensions), kDimension),
         fields(u32s(offsetof(VideoInitDescriptorVorlin, packet_len)))));
TAMSIL_RECORD_CODEC(
    VideoFrameDescriptorVorlin, VideoFrame,
    fields(enumeration(offsetof(VideoFrameDescriptorVorlin, frame_type), kFrameTypeVariants),
           u32_if(offsetof(VideoFrameDescriptorVorlin, depends_on_id),
                  offsetof(VideoFrameDescriptorVorlin, frame_type), FrameType_DependsOnPrior),
           u32s(offsetof(VideoFrameDescriptorVorlin, frame_id)),
           optional_u64(offsetof(VideoFrameDescriptorVorlin, depends_on_time),
                        offsetof(VideoFrameDescriptorVorlin, has_depends_on_time)),
           optional_u32(offsetof(VideoFrameDescriptorVorlin, depends_on_frame),
                        offsetof(VideoFrameDescriptorVorlin, has_depends_on_frame)),
           u32s(offsetof(VideoFrameDescriptorVorlin, packet_len))));

#undef TAMSIL_RECORD_CODEC

// A type with a stored form.
template <class T>
concept StoredRecord = requires {
  { RecordCodec<T>::kLayout } -> std::convertible_to<RecordLayout>;
};

template <StoredRecord T>
inline constexpr const RecordLayout& record_layout() {
  return RecordCodec<T>::kLayout;
}

namespace codec_detail {
template <size_t N>
constexpr bool fields_fill_record(const std::array<FieldSpec, N>& fields, size_t record_size) {
  size_t next = 0;
  for (const FieldSpec& f : fields) {
    const bool plain = f.kind == FieldKind::U8 || f.kind == FieldKind::U32 ||
                       f.kind == FieldKind::U64 || f.kind == FieldKind::F32;
    if (!plain || f.c_offset != next) return false;
    next += c_width(f.kind) * f.count;
  }
  return next == record_size;
}
}  // namespace codec_detail

// Whether T is stored as its own bytes: plain fields only (no booleans,
// enumerations or options), back to back from the record's first byte to its
// last, with no padding. On the little-endian hosts of this library the
// stored form of such a record is then its memory, and encoding and decoding
// are copies with the same results as the walk over its fields.
template <StoredRecord T>
inline constexpr bool kStoredAsIs =
    std::endian::native ==
    std::endian::little&& codec_detail::fields_fill_record(RecordCodec<T>::kFields, sizeof(T));

// Encodes `record` into the start of `slot` and zeros the rest of it. A slot
// shorter than the record's longest stored form is an internal fault.
template <StoredRecord T>
Status encode_record(const T& record, std::span<uint8_t> slot) {
  if constexpr (kStoredAsIs<T>) {
    TAMSIL_CHECK(slot.size() >= sizeof(T), "record encoding: slot shorter than the record");
    std::memcpy(slot.data(), &record, sizeof(T));
    if (slot.size() > sizeof(T)) std::memset(slot.data() + sizeof(T), 0, slot.size() - sizeof(T));
    return ok_status();
  } else {
    return encode_fields(RecordCodec<T>::kLayout, &record, slot);
  }
}

// Decodes one record from the start of `in` into `out`; on failure the fields
// decoded before the bad one are written and the rest are left as they were.
template <StoredRecord T>
Status decode_record_into(std::span<const uint8_t> in, T& out) {
  if constexpr (kStoredAsIs<T>) {
    if (in.size() >= sizeof(T)) {
      std::memcpy(static_cast<void*>(&out), in.data(), sizeof(T));
      return ok_status();
    }
  }
  return decode_fields(RecordCodec<T>::kLayout, in, &out);
}

template <StoredRecord T>
Result<T> decode_record(std::span<const uint8_t> in) {
  T out{};
  TAMSIL_TRY(decode_record_into(in, out));
  return out;
}

}  // namespace tamsil
