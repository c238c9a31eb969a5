// The reading side of recorded video.
//
// VideoCaches holds the two channel caches of the video samples, (video,
// init) and (video, frame), of every user and every video track. The reader
// core owns one and routes every item of the recording to it from its first
// pass on, so the samples of a video track are kept whether or not a query
// has named that track yet.
//
// VideoQuery answers the queries of one video track value over those caches.
// The track value picks the tracks of a user by the key (video entity, user):
// entity 2 for RenderedGame (1), entity 1 for any other value, the rule under
// which the video recorder registers them. Where a stacked recording files
// several tracks under one key, the latest sample over all of them counts
// (equal times: the later track).
//
// - frames_meta(t, user): the descriptor of the user's last frame at or
//   before t, completed from the user's init record; absent without either.
// - frames(t, user): the frames a decoder needs to show the frame of t: from
//   the frame that the last frame at or before t depends on (by its recorded
//   rendered time; the last frame itself when it depends on none) up to that
//   last frame, in recording order, each with its packet. Empty without a
//   frame up to t or without an init record.
// - single_frame(t, user): the last frame at or before t with its packet.
// - init_packet(user): the codec initialisation packet with the init record's
//   own track, format and dimensions; "Must have descriptor" when the user
//   has no init track under this track value.
// Packets are read from the recording on every query, each into a fresh
// arena buffer of the recorded packet length, checked against the stored
// payload first (payload_read.hpp); the first failed read fails the query.
// Descriptors carry the query's track value, the init record's format and
// dimensions, the frame's type, id and depends-on frame, and the frame
// sample's time as rendered_time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/result.hpp"
#include "core/channel_instances.hpp"
#include "core/result_arena.hpp"
#include "core/video_records.hpp"
#include "stream/replay/replay.hpp"
#include "stream/replay/replay_item.hpp"
#include "tamsil.h"

namespace tamsil {

// A frame with its encoded bytes, which lie in the ResultArena.
struct VideoFrameBytes {
  VideoFrameDescriptor meta;
  std::span<const uint8_t> data;
};

class VideoCaches {
 public:
  VideoCaches();

  // Offers the item to the frame cache, then to the init cache; the first
  // error (a sample that does not decode) is returned.
  Status ingest(const ReplayItem& item);

  // Whether the user has an init track under any video track value.
  bool has_init_track(uint64_t user) const { return init_.contains_user(user); }

  const ChannelCache<VideoInitDescriptorVorlin>& init() const { return init_; }
  const ChannelCache<VideoFrameDescriptorVorlin>& frame() const { return frame_; }

 private:
  ChannelCache<VideoInitDescriptorVorlin> init_;
  ChannelCache<VideoFrameDescriptorVorlin> frame_;
};

class VideoQuery {
 public:
  VideoQuery(const VideoCaches& caches, uint32_t track) : caches_(caches), track_(track) {}

  std::optional<VideoFrameDescriptor> frames_meta(int64_t time, uint64_t user) const;
  Result<ArenaVector<VideoFrameBytes>> frames(ResultArena& arena, Replay& recording, int64_t time,
                                              uint64_t user) const;
  Result<std::optional<VideoFrameBytes>> single_frame(ResultArena& arena, Replay& recording,
                                                      int64_t time, uint64_t user) const;
  Result<std::optional<VideoFrameBytes>> init_packet(ResultArena& arena, Replay& recording,
                                                     uint64_t user) const;

  uint32_t track() const { return track_; }

 private:
  const VideoCaches& caches_;
  uint32_t track_;
};

}  // namespace tamsil
