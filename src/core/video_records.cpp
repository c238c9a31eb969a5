/*
 * Turns a caller's frame into the fixed records that the video recorder encodes. Both builders
 * start from a zeroed record, so optional values that do not apply stay 0.
 */
#include "core/video_records.hpp"

namespace tamsil {

VideoInitDescriptorVorlin make_video_init_record(const VideoFrameDescriptor& frame,
                                                 uint32_t packet_len) {
  VideoInitDescriptorVorlin init{};
  init.format = frame.format == VideoFormat_CommonVideoH264v1 ? VideoFormat_CommonVideoH264v1
                                                              : VideoFormat_Unknown;
  // The recorder checks the format but not the track, so a track value such as 7 does arrive here.
  init.track =
      frame.track == VideoTrack_RenderedGame ? VideoTrack_RenderedGame : VideoTrack_Unknown;
  init.dimensions = frame.dimensions;
  init.packet_len = packet_len;
  return init;
}

VideoFrameDescriptorVorlin make_video_frame_record(FrameType type, uint32_t frame_id,
                                                   const std::optional<VideoDependency>& dependency,
                                                   uint32_t packet_len) {
  VideoFrameDescriptorVorlin record{};
  record.frame_type = type;
  record.frame_id = frame_id;
  if (dependency) {
    // DependsOnPrior frame 10 on key frame 9 stores 9 in both id fields; KeyFrame 9 naming itself
    // stores 9 only in depends_on_frame.
    if (type == FrameType_DependsOnPrior) record.depends_on_id = dependency->frame_id;
    record.has_depends_on_time = 1;
    record.depends_on_time = static_cast<uint64_t>(dependency->rendered_time);
    record.has_depends_on_frame = 1;
    record.depends_on_frame = dependency->frame_id;
  }
  record.packet_len = packet_len;
  return record;
}

}  // namespace tamsil
