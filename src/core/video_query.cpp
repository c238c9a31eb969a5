/*
 * Answers video queries by joining two kinds of cached samples, init records and frame records,
 * with packet bytes read from the recording. The frame queries start at look_up, which pairs the
 * user's newest init record with the frames up to the asked time; describe then merges the two
 * records and read_packet fetches the bytes. The init packet query goes to the init cache
 * directly. Queries leave the caches unchanged and see just what ingest has stored so far, while
 * their results are built in the caller's arena.
 */
#include "core/video_query.hpp"

#include <limits>

#include "core/channel_queries.hpp"
#include "core/payload_read.hpp"

namespace tamsil {

namespace {

// The full signed range, so samples with negative times are found too.
constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min();
constexpr int64_t kLatest = std::numeric_limits<int64_t>::max();

using InitView = TrackView<VideoInitDescriptorVorlin>;
using FrameView = TrackView<VideoFrameDescriptorVorlin>;

VideoFrameDescriptor describe(uint32_t track, const VideoFrameDescriptorVorlin& frame,
                              int64_t rendered_time, const VideoInitDescriptorVorlin& init) {
  VideoFrameDescriptor out{};
  out.track = static_cast<VideoTrack>(track);
  out.format = init.format;
  out.dimensions = init.dimensions;
  out.common_meta.frame_type = frame.frame_type;
  out.common_meta.frame_id = frame.frame_id;
  // A flag other than 1 counts as no dependency, and the id is then zeroed rather than passed on:
  // flag 1 with id 41 gives {41, 1}, flag 0 with id 41 gives {0, 0}.
  out.common_meta.depends_on =
      frame.has_depends_on_frame == 1 ? Optionu32{frame.depends_on_frame, 1} : Optionu32{0, 0};
  out.common_meta.rendered_time = rendered_time;
  return out;
}

// The packet of the sample at `at` in `track`, the payload of index 0 that
// belongs to it among those stored at its time.
template <class Rec>
Result<std::span<const uint8_t>> read_packet(ResultArena& arena, Replay& recording,
                                             const TrackView<Rec>& track, size_t at) {
  // Time and index alone do not single out a packet when samples share a time. With times 100,
  // 200, 200 and `at` 2, one tie lies before, so occurrence 1 picks the second payload stored at
  // 200.
  const auto occurrence = static_cast<uint32_t>(track.ties_before(at));
  const std::span<uint8_t> bytes = TAMSIL_TRY(
      read_payload_bytes(recording, arena, PayloadAt{track.handle, track.times[at], 0, occurrence},
                         track.records[at].packet_len));
  return std::span<const uint8_t>(bytes);
}

// What the frame queries share: the user's init record and the frames up to
// a time, both absent when missing.
struct FrameLookup {
  std::optional<VideoInitDescriptorVorlin> init;
  std::optional<FrameView> frames;  // the frame track's samples up to the time, not empty

  bool complete() const { return init.has_value() && frames.has_value(); }
};

// Searches all times, not just those up to the query's: a frame at 50 is described by an init
// record stored at 900 if that is the latest. Nullopt covers both a missing track and one without
// samples.
std::optional<VideoInitDescriptorVorlin> init_record(const VideoCaches& caches, uint32_t track,
                                                     uint64_t user) {
  const std::optional<InitView> inits = latest_in_range(
      caches.init().track_for(video_entity_id(track), user), TimeRange{kEarliest, kLatest});
  if (!inits) return std::nullopt;
  return inits->records.back();
}

FrameLookup look_up(const VideoCaches& caches, uint32_t track, int64_t time, uint64_t user) {
  return FrameLookup{init_record(caches, track, user),
                     latest_in_range(caches.frame().track_for(video_entity_id(track), user),
                                     TimeRange{kEarliest, time})};
}

}  // namespace

VideoCaches::VideoCaches()
    : init_(make_channel_cache<VideoInitDescriptorVorlin>()),
      frame_(make_channel_cache<VideoFrameDescriptorVorlin>()) {}

// A failure in the frame cache returns before the init cache is offered the item.
Status VideoCaches::ingest(const ReplayItem& item) {
  (void)TAMSIL_TRY(frame_.ingest(item));
  (void)TAMSIL_TRY(init_.ingest(item));
  return ok_status();
}

// Needs no arena or recording and cannot report an error, since the answer comes from cached
// records alone.
std::optional<VideoFrameDescriptor> VideoQuery::frames_meta(int64_t time, uint64_t user) const {
  const FrameLookup found = look_up(caches_, track_, time, user);
  if (!found.complete()) return std::nullopt;
  return describe(track_, found.frames->records.back(), found.frames->times.back(), *found.init);
}

Result<ArenaVector<VideoFrameBytes>> VideoQuery::frames(ResultArena& arena, Replay& recording,
                                                        int64_t time, uint64_t user) const {
  const FrameLookup found = look_up(caches_, track_, time, user);
  // Missing records are a successful empty result, not an error; room 0 allocates nothing.
  if (!found.complete()) return ArenaVector<VideoFrameBytes>(arena, 0);
  const VideoFrameDescriptorVorlin& last = found.frames->records.back();
  const int64_t last_time = found.frames->times.back();
  // The recorded rendered time of the frame depended on is a u64 holding i64 bits.
  const int64_t start =
      last.has_depends_on_time == 1 ? static_cast<int64_t>(last.depends_on_time) : last_time;
  // With frames at 100, 133 and 166, a last frame depending on time 100 yields all three; without
  // a dependency the range shrinks to time 166. Only the last frame's dependency is looked at, not
  // those of earlier frames.
  const FrameView chain = found.frames->range(start, last_time);
  // Sized for the whole chain, so the appends below never move the vector while packets are taken
  // from the same arena.
  ArenaVector<VideoFrameBytes> out(arena, chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    const VideoFrameDescriptorVorlin& frame = chain.records[i];
    // The index counts within the chain, so the chain, not the longer frame view, must be passed
    // along with it.
    const std::span<const uint8_t> packet = TAMSIL_TRY(read_packet(arena, recording, chain, i));
    out.push_back(VideoFrameBytes{describe(track_, frame, chain.times[i], *found.init), packet});
  }
  return out;
}

Result<std::optional<VideoFrameBytes>> VideoQuery::single_frame(ResultArena& arena,
                                                                Replay& recording, int64_t time,
                                                                uint64_t user) const {
  const FrameLookup found = look_up(caches_, track_, time, user);
  if (!found.complete()) return std::optional<VideoFrameBytes>();
  const VideoFrameDescriptorVorlin& last = found.frames->records.back();
  const int64_t last_time = found.frames->times.back();
  // The last index is the sample that back() gave above, keeping descriptor and packet paired. The
  // view is never empty here, so the subtraction cannot wrap.
  const std::span<const uint8_t> packet =
      TAMSIL_TRY(read_packet(arena, recording, *found.frames, found.frames->size() - 1));
  return std::optional<VideoFrameBytes>(
      VideoFrameBytes{describe(track_, last, last_time, *found.init), packet});
}

Result<std::optional<VideoFrameBytes>> VideoQuery::init_packet(ResultArena& arena,
                                                               Replay& recording,
                                                               uint64_t user) const {
  const KeyTracks<VideoInitDescriptorVorlin> tracks =
      caches_.init().track_for(video_entity_id(track_), user);
  // No track at all is an error, whereas a track that holds no sample gives an empty optional
  // below.
  if (tracks.empty()) return Error::message("Must have descriptor");
  const std::optional<InitView> inits = latest_in_range(tracks, TimeRange{kEarliest, kLatest});
  if (!inits) return std::optional<VideoFrameBytes>();
  const VideoInitDescriptorVorlin& init = inits->records.back();
  const int64_t time = inits->times.back();
  const std::span<const uint8_t> packet =
      TAMSIL_TRY(read_packet(arena, recording, *inits, inits->size() - 1));
  VideoFrameDescriptor meta{};
  meta.track = init.track;  // the stored track, not the query's
  meta.format = init.format;
  meta.dimensions = init.dimensions;
  // No frame record stands behind this packet, so type, id and dependency are fixed values, and
  // the time is that of the init sample.
  meta.common_meta.frame_type = FrameType_Init;
  meta.common_meta.frame_id = 0;
  meta.common_meta.depends_on = Optionu32{0, 0};
  meta.common_meta.rendered_time = time;
  return std::optional<VideoFrameBytes>(VideoFrameBytes{meta, packet});
}

}  // namespace tamsil
