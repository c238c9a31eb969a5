// The stored records of the two video channels. Neither is a type of the C
// interface.
//
// - VideoInitDescriptorVorlin, channel (video, init), 20 bytes: format and
//   track variant indices, width, height, packet length.
// - VideoFrameDescriptorVorlin, channel (video, frame), 14 to 30 bytes in a
//   40-byte slot: the frame type's variant index (for DependsOnPrior followed
//   by the depends-on id), the frame id, the depends-on time and the
//   depends-on frame as optional values (tag byte, then the value when the
//   tag is 1), the packet length.
//
// The builders below turn a caller's frame into these records; which frames
// are accepted, and what they depend on, is the video recorder's business.
#pragma once

#include <cstdint>
#include <optional>

#include "tamsil.h"

namespace tamsil {

struct VideoInitDescriptorVorlin {
  VideoFormat format;  // a variant: Unknown or CommonVideoH264v1
  VideoTrack track;    // a variant: Unknown or RenderedGame
  FrameDimension dimensions;
  uint32_t packet_len;  // bytes of the codec initialisation packet
};

struct VideoFrameDescriptorVorlin {
  FrameType frame_type;
  uint32_t depends_on_id;  // stored behind the frame type for DependsOnPrior only; else 0
  uint32_t frame_id;
  uint8_t has_depends_on_time;   // 0 or 1
  uint64_t depends_on_time;      // the rendered time (i64 bits) of the frame depended on
  uint8_t has_depends_on_frame;  // 0 or 1
  uint32_t depends_on_frame;     // the id of the frame depended on
  uint32_t packet_len;           // bytes of the frame's packet
};

// The frame a video frame depends on: its id and its rendered time.
struct VideoDependency {
  uint32_t frame_id;
  int64_t rendered_time;
};

// The init record of an Init frame. A format or track value other than 1 is
// recorded as variant 0 (Unknown), so the record always encodes.
VideoInitDescriptorVorlin make_video_init_record(const VideoFrameDescriptor& frame,
                                                 uint32_t packet_len);

// The frame record of a frame of type `type`. Both optional fields are present
// exactly when `dependency` is; the depends-on id behind the frame type is the
// dependency's id for DependsOnPrior (0 without one). A type above 3 is kept
// as it is and refused by the encoder.
VideoFrameDescriptorVorlin make_video_frame_record(FrameType type, uint32_t frame_id,
                                                   const std::optional<VideoDependency>& dependency,
                                                   uint32_t packet_len);

// The entity id of both tracks of a video track: 2 for RenderedGame (1), 1
// for every other value.
constexpr uint64_t video_entity_id(uint32_t video_track) {
  return video_track == VideoTrack_RenderedGame ? 2 : 1;
}

}  // namespace tamsil
