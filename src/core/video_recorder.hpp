// VideoRecorder: stores already-encoded video frames, one video track per
// (user, VideoTrack value).
//
// Each video track becomes two tracks of the stream, both with entity id
// video_entity_id(track): (video, init) with the one VideoInitDescriptorVorlin
// sample of its Init frame, and (video, frame) with one
// VideoFrameDescriptorVorlin sample per later frame. Every frame's packet is
// written at once as a raw payload record (index 0) of the sample's track and
// time; the sample follows it and waits with the other pending samples.
//
// The rules, checked in this order, each failing with its message:
//  1. frame_type must be 0 to 3, and format 0 or 1, on every frame (a track
//     value is any u32: one not RenderedGame is stored as Unknown)
//                                               "Mismatching parameters."
//  2. the packet must fit a payload record      "Payload too large"
//  3. DependsOnPrior needs depends_on           "Missing depends-on."
//  4. depends_on (is_some exactly 1) must name the track's last Init or
//     KeyFrame, the frame itself included       "Index N not found in our map."
//  5. a track with its Init recorded refuses another Init
//                                               "Must not record two init descriptors."
//  6. a track's first frame must be Init        "The first frame recorded must be FrameType::Init."
// A frame changes the track's state only once it has been recorded, so a
// refused or failed frame leaves the state as it was. The (video, init) track
// is registered by the first Init attempt and kept, so an Init retried after a
// sink failure registers no second one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "common/result.hpp"
#include "core/track_writer.hpp"
#include "core/user_entity.hpp"
#include "core/video_records.hpp"
#include "tamsil.h"

namespace tamsil {

struct VideoTrackState {
  std::optional<TrackHandle> init_track;   // registered by the first Init attempt
  std::optional<TrackHandle> frame_track;  // present once an Init has been recorded
  // The last Init or KeyFrame recorded: the one frame others may depend on.
  std::optional<VideoDependency> key_frame;

  bool initialised() const { return frame_track.has_value(); }
};

// Applies the rules above to one frame of the video track `state` and records
// it through `core`.
Status handle_video_frame(VideoTrackState& state, TrackWriter& core, uint64_t user_id,
                          const VideoFrameDescriptor& frame, std::span<const uint8_t> packet);

class VideoRecorder {
 public:
  Status record(TrackWriter& core, uint64_t user_id, const VideoFrameDescriptor& frame,
                std::span<const uint8_t> packet);

 private:
  // Keyed by (user, the caller's VideoTrack value as it was passed).
  std::unordered_map<UserEntity, VideoTrackState, UserEntityHash> tracks_;
};

}  // namespace tamsil
