// The channel table: every well-known (class, property) pair of a recording,
// with the record type its tracks carry, the slot (element size) of those
// tracks, the TrackedData value that names the channel on the reading side,
// and the rule that picks a record's track within a user.
//
// Rows 0-22 are the well-known channels in the order in which the recorder
// builds its channel writers; rows 23 and 24 are the two video channels. A
// row's index is its ChannelId. Nothing in a stream marks a track as a
// channel's except equal class and property bytes, so find_channel compares
// both exactly (case and length included). Every channel's tracks are
// registered with the well-known type Unknown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "common/fault.hpp"
#include "core/channel_id.hpp"
#include "core/field_codec.hpp"
#include "core/record_codecs.hpp"
#include "tamsil.h"

namespace tamsil {

// Where the entity id of a record's track comes from.
enum class TrackKeyKind : uint8_t {
  User,      // 0: one track per user
  U64Field,  // the u64 at `c_offset` of the record (an object, mesh, collider... id)
  U32Field,  // the u32 at `c_offset`, widened (the controller device)
  U8Field,   // the byte at `c_offset`, widened (the image track)
  Video,     // the caller's video track value (video_entity_id), not a field of the record
};

struct TrackKey {
  TrackKeyKind kind;
  uint16_t c_offset;
};

struct Channel {
  ChannelId id;
  std::string_view cls;
  std::string_view prop;
  uint16_t slot;     // element size of every track of the channel
  uint16_t encoded;  // bytes of the longest stored record; the rest of the slot is zeros
  std::optional<TrackedData> tracked_data;
  TrackKey key;
  const RecordLayout* layout;
};

namespace channel_detail {
template <StoredRecord T>
constexpr Channel row(std::string_view cls, std::string_view prop, uint16_t slot, uint16_t encoded,
                      std::optional<TrackedData> tracked, TrackKey key) {
  return Channel{RecordCodec<T>::kChannel, cls, prop, slot, encoded, tracked, key,
                 &RecordCodec<T>::kLayout};
}
inline constexpr TrackKey kByUser{TrackKeyKind::User, 0};
inline constexpr TrackKey kByVideoTrack{TrackKeyKind::Video, 0};
constexpr TrackKey by_u64(size_t offset) {
  return {TrackKeyKind::U64Field, static_cast<uint16_t>(offset)};
}
constexpr TrackKey by_u32(size_t offset) {
  return {TrackKeyKind::U32Field, static_cast<uint16_t>(offset)};
}
constexpr TrackKey by_u8(size_t offset) {
  return {TrackKeyKind::U8Field, static_cast<uint16_t>(offset)};
}
}  // namespace channel_detail

inline constexpr std::array<Channel, kChannelCount> kChannels = [] {
  using namespace channel_detail;
  constexpr std::nullopt_t none = std::nullopt;
  return std::array<Channel, kChannelCount>{
      row<FrameNumber>("frame", "number", 4, 4, TrackedData_FrameNumber, kByUser),
      row<StereoProjections>("headset", "projections", 128, 128, TrackedData_StereoProjections,
                             kByUser),
      row<StereoViews>("headset", "views", 128, 128, TrackedData_StereoViews, kByUser),
      row<CameraPose>("camera", "pose", 64, 64, TrackedData_CameraPose, kByUser),
      row<BinocularGaze>("gaze", "binocular", 48, 48, TrackedData_GazeBinocular, kByUser),
      row<CombinedGaze>("gaze", "combined", 24, 24, TrackedData_GazeCombined, kByUser),
      row<EyeTrackerDeviceTimestamp>("gaze", "device_time", 8, 8, TrackedData_GazeDeviceTime,
                                     kByUser),
      row<ConvergenceDistance>("gaze", "convergence_distance", 4, 4,
                               TrackedData_GazeConvergenceDistance, kByUser),
      row<PositionGuide>("gaze", "position_guide", 16, 16, TrackedData_GazePositionGuide, kByUser),
      row<PupilSizeAbsolute>("gaze", "pupil_size_abs", 8, 8, TrackedData_GazePupilSize, kByUser),
      row<BlinkState>("gaze", "blink_state", 8, 8, TrackedData_GazeBlinkState, kByUser),
      row<EntrancePupilData>("gaze", "entrance_pupil", 24, 24, TrackedData_GazeEntrancePupil,
                             kByUser),
      row<InstanceLifetime>("instance", "lifetime", 16, 9, none,
                            by_u64(offsetof(InstanceLifetime, instance_id))),
      row<ObjectPose>("object", "pose", 72, 72, TrackedData_Objects,
                      by_u64(offsetof(ObjectPose, object_id))),
      // Listed under Meshes for its times only.
      row<ObjectMesh>("object", "mesh", 16, 16, TrackedData_Meshes,
                      by_u64(offsetof(ObjectMesh, object_id))),
      row<MeshDataVorlin>("mesh", "data", 16, 16, TrackedData_Meshes,
                          by_u64(offsetof(MeshDataVorlin, mesh_id))),
      // Keyed by the collider, so that two colliders of one object keep their own shapes.
      row<ColliderShape>("collider", "geometry", 64, 60, none,
                         by_u64(offsetof(ColliderShape, collider_id))),
      row<ColliderPose>("collider", "pose", 72, 72, TrackedData_Colliders,
                        by_u64(offsetof(ColliderPose, collider_id))),
      row<Gizmo3D>("gizmo", "3d", 120, 115, TrackedData_Gizmos,
                   by_u64(offsetof(Gizmo3D, gizmo_id))),
      row<ImageDescriptor>("image", "frame", 20, 17, TrackedData_Images,
                           by_u8(offsetof(ImageDescriptor, track))),
      row<EntityLabelID>("entity", "label", 16, 12, none, by_u64(offsetof(EntityLabelID, entity))),
      row<ControllerButtonState>("input", "button_state", 16, 15, TrackedData_ControllerButtons,
                                 by_u32(offsetof(ControllerButtonState, device))),
      row<ControllerPose>("input", "pose", 68, 68, TrackedData_ControllerPose,
                          by_u32(offsetof(ControllerPose, device))),
      row<VideoInitDescriptorVorlin>("video", "init", 20, 20, TrackedData_Videos, kByVideoTrack),
      row<VideoFrameDescriptorVorlin>("video", "frame", 40, 30, TrackedData_Videos, kByVideoTrack),
  };
}();

namespace channel_detail {
// Each row sits at its id, states its record's stored length, and that
// length fits its slot; every slot fits kMaxSlot; a key field lies inside
// its record.
constexpr bool table_is_consistent() {
  for (size_t i = 0; i < kChannels.size(); ++i) {
    const Channel& c = kChannels[i];
    if (index_of(c.id) != i || c.layout->max_encoded != c.encoded || c.encoded > c.slot ||
        c.slot > kMaxSlot || c.slot == 0) {
      return false;
    }
    const size_t key_width = c.key.kind == TrackKeyKind::U64Field   ? 8
                             : c.key.kind == TrackKeyKind::U32Field ? 4
                             : c.key.kind == TrackKeyKind::U8Field  ? 1
                                                                    : 0;
    if (c.key.c_offset + key_width > c.layout->c_size) return false;
  }
  return true;
}
static_assert(table_is_consistent(), "channel table and record layouts disagree");
}  // namespace channel_detail

constexpr const Channel& channel(ChannelId id) { return kChannels[index_of(id)]; }

template <StoredRecord T>
constexpr const Channel& channel_of() {
  return channel(RecordCodec<T>::kChannel);
}

// The 23 well-known channels, in the recorder's order.
constexpr std::span<const Channel> well_known_channels() {
  return std::span<const Channel>(kChannels).first(kWellKnownChannelCount);
}

// The two video channels, (video, init) then (video, frame).
constexpr std::span<const Channel> video_channels() {
  return std::span<const Channel>(kChannels).subspan(kWellKnownChannelCount);
}

// The channel whose class and property are exactly these bytes, or null.
const Channel* find_channel(std::string_view cls, std::string_view prop);

// The entity id of the track that `record` (of the channel's record type)
// belongs to within its user. For the video channels, whose entity comes from
// the caller's video track value, this is an internal fault. Inline, so that
// for a known channel it folds to the one field read.
inline uint64_t track_entity_id(const Channel& channel, const void* record) {
  const auto* at = static_cast<const uint8_t*>(record) + channel.key.c_offset;
  switch (channel.key.kind) {
    case TrackKeyKind::User:
      return 0;
    case TrackKeyKind::U64Field: {
      uint64_t id;
      std::memcpy(&id, at, sizeof id);
      return id;
    }
    case TrackKeyKind::U32Field: {
      uint32_t value;
      std::memcpy(&value, at, sizeof value);
      return value;
    }
    case TrackKeyKind::U8Field:
      return *at;
    case TrackKeyKind::Video:
      break;
  }
  internal_fault("track key: a video track's entity comes from its video track value");
}

template <StoredRecord T>
uint64_t track_entity_id(const T& record) {
  return track_entity_id(channel_of<T>(), &record);
}

}  // namespace tamsil
