// ReaderCore: the core of a WorldReader.
//
// It owns the recording source (a Replay), one channel cache per well-known
// channel, the caches of the video channels, the set of users seen and, per
// user, the tracks whose description names a well-known element type.
// Nothing is read at construction; read_incremental() reads what the source
// has available now and routes every item:
// - to the channel caches in a fixed dispatch order, until one consumes it
//   (only a block of samples of one of its own tracks is consumed);
// - when none consumed it, to the video caches;
// A block of samples goes straight to the one cache that the offer in that
// order would reach with it: the core keeps, per described handle, the first
// cache in the order whose tracks hold it. An array record of a track whose
// slots are its records is decompressed straight into that track
// (room_for), without passing through the reading pass's scratch.
// - for a track description, then to the bookkeeping: its user joins the user
//   set and, unless its well-known type is Unknown or it continues a track of
//   an earlier file of a merged replay, a TrackedEntry joins the user's list
//   (in arrival order, repeats kept).
// An item that does not decode (a damaged sample) is skipped, its cache left
// as it was, and reading goes on with the next item; so is a record that the
// source skipped as damaged (ItemHandler::skipped). Each is passed to the
// caller's report as it happens, the first one is also returned by that
// read_incremental() once, and neither is ever read again. Errors of the
// source itself are returned as the source gives them.
// Samples are never removed.
//
// Queries answer from the caches (through the channel and video queries),
// from the user set and tracked entries, or from the source's own queries.
// Results lie in the caller's ResultArena. The payload queries (image,
// latest_meshes, latest_entity_labels) take the latest record of each of the
// user's tracks of their channel in a range and read its payloads; an entry
// whose payload cannot be read is left out of the result and its error is
// passed to `report`, so one damaged entry does not hide the others.
//
// A ReaderCore serves one thread at a time and holds no lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/result.hpp"
#include "core/channel_instances.hpp"
#include "core/result_arena.hpp"
#include "core/track_room.hpp"
#include "core/video_query.hpp"
#include "stream/entity_user.hpp"
#include "stream/replay/handle_table.hpp"
#include "stream/replay/replay.hpp"
#include "stream/time_range.hpp"
#include "tamsil.h"

namespace tamsil {

// A track whose description names a well-known element type (never Unknown).
struct TrackedEntry {
  std::string cls;
  std::string prop;
  uint64_t entity_id = 0;
  uint64_t user = 0;
  TrackHandle handle{};
  uint32_t well_known_type = 0;
};

// Results of the payload queries; the bytes lie in the ResultArena.
struct ImageElement {
  ImageDescriptor descriptor;
  std::span<const uint8_t> data;  // image_data_length bytes
};

struct MeshElement {
  uint64_t mesh_id;
  std::span<const Vector3f32> vertices;
  std::span<const int32_t> indices;
};

struct LabelElement {
  EntityLabelID meta;
  std::span<const uint8_t> label;  // label_len bytes, the terminating NUL included
};

// Receives the error of every entry a payload query leaves out; may be empty.
using ErrorReport = std::function<void(const Error&)>;

template <class... Ts>
struct RecordTypes {};

// The well-known channels' record types, in the order the caches are built.
using ReaderChannels =
    RecordTypes<StereoViews, CameraPose, StereoProjections, EntityLabelID, FrameNumber,
                CombinedGaze, BinocularGaze, EyeTrackerDeviceTimestamp, ConvergenceDistance,
                PositionGuide, PupilSizeAbsolute, BlinkState, EntrancePupilData, InstanceLifetime,
                ObjectPose, ObjectMesh, MeshDataVorlin, ColliderPose, ColliderShape,
                ImageDescriptor, Gizmo3D, ControllerButtonState, ControllerPose>;

// The order in which an item is offered to them.
using DispatchOrder =
    RecordTypes<ObjectPose, ColliderPose, ControllerPose, FrameNumber, CombinedGaze, BinocularGaze,
                EyeTrackerDeviceTimestamp, ConvergenceDistance, PositionGuide, PupilSizeAbsolute,
                BlinkState, EntrancePupilData, StereoViews, CameraPose, ObjectMesh, MeshDataVorlin,
                EntityLabelID, StereoProjections, ColliderShape, InstanceLifetime, Gizmo3D,
                ImageDescriptor, ControllerButtonState>;

namespace reader_detail {
template <class List>
struct CacheTuple;
template <class... Ts>
struct CacheTuple<RecordTypes<Ts...>> {
  using type = std::tuple<ChannelCache<Ts>...>;
  static type make() { return type(make_channel_cache<Ts>()...); }
};
}  // namespace reader_detail

class ReaderCore {
 public:
  using UserSet = std::unordered_set<uint64_t, UserIdHash>;

  // Takes ownership of the source; reads nothing.
  explicit ReaderCore(std::unique_ptr<Replay> recording);
  ReaderCore(const ReaderCore&) = delete;
  ReaderCore& operator=(const ReaderCore&) = delete;

  // `report` (may be empty) receives every damaged item or record skipped.
  Status read_incremental(const ErrorReport& report = {});
  // The routing of one item, as read_incremental() applies it; an item that
  // does not decode returns its error here.
  Status dispatch_record(const ReplayItem& item);
  Status dispatch_video(const ReplayItem& item);
  // The room at the end of the track that a data item of `handle` would be
  // stored into, when that track's slots are its records: an array record
  // can then be read straight into it (replay_item.hpp). Null otherwise.
  SampleRoom* room_for(TrackHandle handle);

  // Every time of the user's tracks in the channel that `tracked` names
  // (TrackedData; Meshes names the object-to-mesh links), ascending, each
  // once. Videos, and values without a channel (above 19), give none.
  ArenaVector<int64_t> track_times(ResultArena& arena, uint64_t user, uint32_t tracked) const;
  // The kinds of data the user has tracks of, each once, in a fixed order.
  ArenaVector<TrackedData> tracked_data(ResultArena& arena, uint64_t user) const;

  // The first description matching all four; "Descriptor not in recording."
  // when none does (a user of 0 matches every user). Over a merged replay the
  // handle stands for the track in every file that describes it alike, and
  // generic_count and generic_data cover them all, file by file.
  Result<TrackHandle> generic_descriptor(std::string_view cls, std::string_view prop,
                                         uint64_t entity_id, uint64_t user) const;
  Result<uint64_t> generic_count(TrackHandle handle, TimeRange range);
  // Copies up to times.size() samples of the track inside the range: their
  // times into `times` (entries past the count written become 0) and their
  // bytes into `data`, which must hold times.size() elements of the track's
  // size. Returns the count written.
  Result<uint64_t> generic_data(ResultArena& arena, TrackHandle handle, TimeRange range,
                                std::span<int64_t> times, std::span<uint8_t> data);

  // The latest image of each of the user's image tracks in the range whose
  // track byte is `track`.
  ArenaVector<ImageElement> image(ResultArena& arena, uint64_t user, TimeRange range, uint8_t track,
                                  const ErrorReport& report);
  ArenaVector<MeshElement> latest_meshes(ResultArena& arena, uint64_t user, TimeRange range,
                                         const ErrorReport& report);
  ArenaVector<LabelElement> latest_entity_labels(ResultArena& arena, uint64_t user, TimeRange range,
                                                 const ErrorReport& report);

  // The video queries of video_query.hpp for the track value `track`.
  std::optional<VideoFrameDescriptor> video_frames_meta(UserAtTime at, uint32_t track) const;
  Result<ArenaVector<VideoFrameBytes>> video_frames(ResultArena& arena, UserAtTime at,
                                                    uint32_t track);
  Result<std::optional<VideoFrameBytes>> video_frame_single_only(ResultArena& arena, UserAtTime at,
                                                                 uint32_t track);
  Result<std::optional<VideoFrameBytes>> video_frame_init_packet(ResultArena& arena, uint64_t user,
                                                                 uint32_t track);

  // Every user of a description read so far, in no defined order.
  const UserSet& users() const { return users_; }
  // The user's tracked entries in arrival order.
  std::span<const TrackedEntry> tracked_entries(uint64_t user) const;
  // Those of them with this handle.
  std::vector<const TrackedEntry*> tracked_entries_with(uint64_t user, TrackHandle handle) const;

  template <StoredRecord T>
  const ChannelCache<T>& cache() const {
    return std::get<ChannelCache<T>>(caches_);
  }
  const VideoCaches& video_caches() const { return videos_; }
  Replay& recording() { return *recording_; }
  const Replay& recording() const { return *recording_; }

 private:
  using Caches = reader_detail::CacheTuple<ReaderChannels>::type;
  static_assert(std::tuple_size_v<Caches> == kWellKnownChannelCount);

  // Where a handle's data items go: the position in DispatchOrder of the
  // first channel cache whose tracks hold the handle, or one of these.
  static constexpr uint8_t kToVideo = 0xFE;  // no channel cache, a video cache does
  static constexpr uint8_t kToNone = 0xFF;   // no cache at all

  // A described handle's owner, with the owner's track for the handle when
  // the owner is a channel cache (a CachedTrack of its record type).
  struct Route {
    uint8_t owner = kToNone;
    void* track = nullptr;
  };

  // Offers the item to the caches of `order` until one consumes it.
  template <class... Ts>
  Result<bool> offer(RecordTypes<Ts...> order, const ReplayItem& item);
  // Hands a data item to the cache that owns its handle, as offer() and then
  // dispatch_video() would: only the owner can consume it, or fail on it.
  Status route(const DataItem& data);
  // The route of `handle`; kToNone when it was never described.
  Route route_of(TrackHandle handle) const;
  // Finds the owner of `handle` again, after a description of it.
  void note_owner(TrackHandle handle);
  template <class... Ts>
  uint8_t owner_of(RecordTypes<Ts...> order, TrackHandle handle) const;
  // Calls visit(cache) for the cache of channel `id`; false when it has none.
  template <class Visit>
  bool visit_cache(ChannelId id, Visit&& visit) const;
  void note_description(const DescriptorItem& descriptor);

  UserSet users_;
  std::unique_ptr<Replay> recording_;
  Caches caches_;
  VideoCaches videos_;
  std::unordered_map<uint64_t, std::vector<TrackedEntry>, UserIdHash> tracked_;
  // Every described handle's route (route()): a recording's handles are
  // numbered 1, 2, 3 ..., so a stream of many small items (the blocks of a
  // live recording, a scene of many tracks) finds its owners in sequence.
  HandleTable<Route> routes_;
  TrackRoom room_;
};

}  // namespace tamsil
