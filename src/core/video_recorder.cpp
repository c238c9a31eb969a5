/*
 * Finds the state of one user's video track and takes each frame through checking, encoding and
 * writing. A track's first accepted frame takes the init path, which also registers its stream
 * tracks; later frames take the shorter path at the top. The new key frame is worked out early but
 * stored only as the last step, so any earlier return leaves the old one in place.
 */
#include "core/video_recorder.hpp"

#include <array>

#include "common/str_cat.hpp"
#include "core/channel_table.hpp"
#include "core/enum_variants.hpp"
#include "core/record_codecs.hpp"
#include "stream/format/descriptor.hpp"
#include "stream/format/payload_record.hpp"
#include "stream/messages.hpp"

namespace tamsil {

namespace {

// Class, property and slot size come from the channel table. If the spec cannot be made, the core
// is never called.
Result<TrackHandle> register_video_track(TrackWriter& core, ChannelId id, uint64_t entity,
                                         uint64_t user_id) {
  const Channel& c = channel(id);
  const DescriptorSpec spec =
      TAMSIL_TRY(DescriptorSpec::make_untyped(c.cls, c.prop, entity, user_id, c.slot));
  return core.register_track(spec);
}

}  // namespace

Status handle_video_frame(VideoTrackState& state, TrackWriter& core, uint64_t user_id,
                          const VideoFrameDescriptor& frame, std::span<const uint8_t> packet) {
  const FrameMeta& meta = frame.common_meta;
  const uint32_t type = static_cast<uint32_t>(meta.frame_type);
  const bool known = kFrameTypeVariants.index_of(type) &&
                     kVideoFormatVariants.index_of(static_cast<uint32_t>(frame.format));
  if (!known) return Error::message(std::string(kMismatchingParameters));
  // Must stay ahead of the narrowing of the packet size to 32 bits below.
  if (!payload_body_fits(packet.size())) return Error::message(std::string(kPayloadTooLarge));

  // What the track's key frame will be once this frame is recorded.
  const bool starts_group = type == FrameType_Init || type == FrameType_KeyFrame;
  // Worked out before the dependency check so that a frame can name itself: KeyFrame 7 with
  // depends_on 7 passes, while a later frame naming 5 is refused.
  const std::optional<VideoDependency> key_frame =
      starts_group ? std::optional(VideoDependency{meta.frame_id, meta.rendered_time})
                   : state.key_frame;
  const bool has_depends_on = meta.depends_on.is_some == 1;
  if (type == FrameType_DependsOnPrior && !has_depends_on) {
    return Error::message("Missing depends-on.");
  }
  std::optional<VideoDependency> dependency;
  if (has_depends_on) {
    if (!key_frame || key_frame->frame_id != meta.depends_on.t) {
      return Error::message(cat("Index ", meta.depends_on.t, " not found in our map."));
    }
    dependency = key_frame;
  }
  const auto packet_len = static_cast<uint32_t>(packet.size());
  const int64_t time = meta.rendered_time;

  if (state.initialised()) {
    if (type == FrameType_Init) return Error::message("Must not record two init descriptors.");
    // Encoding comes first, so a record that cannot be encoded leaves no packet in the stream.
    std::array<uint8_t, channel_of<VideoFrameDescriptorVorlin>().slot> slot;
    TAMSIL_TRY(encode_record(
        make_video_frame_record(meta.frame_type, meta.frame_id, dependency, packet_len), slot));
    TAMSIL_TRY(core.write_record_now(*state.frame_track, time, 0, packet, false));
    TAMSIL_TRY(core.push_sample(*state.frame_track, time, slot));
    state.key_frame = key_frame;
    return ok_status();
  }

  if (type != FrameType_Init) {
    return Error::message("The first frame recorded must be FrameType::Init.");
  }
  std::array<uint8_t, channel_of<VideoInitDescriptorVorlin>().slot> slot;
  TAMSIL_TRY(encode_record(make_video_init_record(frame, packet_len), slot));
  const uint64_t entity = video_entity_id(static_cast<uint32_t>(frame.track));
  if (!state.init_track) {
    state.init_track =
        TAMSIL_TRY(register_video_track(core, ChannelId::VideoInit, entity, user_id));
  }
  TAMSIL_TRY(core.write_record_now(*state.init_track, time, 0, packet, false));
  TAMSIL_TRY(core.push_sample(*state.init_track, time, slot));
  // Comes after the Init's packet and sample because this handle is what makes initialised() true.
  // Set earlier, a failed write would cause the retried Init to be refused as a second one.
  state.frame_track =
      TAMSIL_TRY(register_video_track(core, ChannelId::VideoFrame, entity, user_id));
  state.key_frame = key_frame;
  return ok_status();
}

Status VideoRecorder::record(TrackWriter& core, uint64_t user_id, const VideoFrameDescriptor& frame,
                             std::span<const uint8_t> packet) {
  // The raw track value is the key, so values 5 and 6 keep separate states though both map to
  // entity id 1. A first lookup adds an empty state, which still waits for its Init even if this
  // frame is refused.
  const UserEntity key{user_id, static_cast<uint32_t>(frame.track)};
  return handle_video_frame(tracks_[key], core, user_id, frame, packet);
}

}  // namespace tamsil
