/*
 * Feeds what a recording yields into per-channel caches and answers queries from those caches or
 * from the recording's payloads. A read pass hands its items to dispatch_record(): a descriptor is
 * offered to the caches and leaves a Route for its handle in routes_, and later data of that
 * handle follows the Route without a search. The position in DispatchOrder is the shared index:
 * owner_of() assigns it, and function tables built from the same list turn it back into a typed
 * cache. A handle's description therefore has to come before its data.
 */
#include "core/reader_core.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "common/radix_sort.hpp"
#include "core/channel_queries.hpp"
#include "core/payload_read.hpp"

namespace tamsil {

namespace {

// The channel whose times track_times() lists for each TrackedData value;
// Videos has none.
constexpr std::array<std::optional<ChannelId>, 20> kTimesChannel = {
    ChannelId::CameraPose,               // CameraPose
    ChannelId::HeadsetViews,             // StereoViews
    ChannelId::HeadsetProjections,       // StereoProjections
    ChannelId::FrameNumber,              // FrameNumber
    ChannelId::GazeDeviceTime,           // GazeDeviceTime
    ChannelId::GazeCombined,             // GazeCombined
    ChannelId::GazeBinocular,            // GazeBinocular
    ChannelId::GazeConvergenceDistance,  // GazeConvergenceDistance
    ChannelId::GazePositionGuide,        // GazePositionGuide
    ChannelId::GazePupilSize,            // GazePupilSize
    ChannelId::GazeBlinkState,           // GazeBlinkState
    ChannelId::GazeEntrancePupil,        // GazeEntrancePupil
    ChannelId::ObjectPose,               // Objects
    ChannelId::ObjectMesh,               // Meshes: the object-to-mesh links
    ChannelId::ColliderPose,             // Colliders
    ChannelId::ImageFrame,               // Images
    ChannelId::Gizmo3D,                  // Gizmos
    std::nullopt,                        // Videos
    ChannelId::InputPose,                // ControllerPose
    ChannelId::InputButtonState,         // ControllerButtons
};

// The pairing can differ from kTimesChannel: Meshes is tested on MeshData here, but its times come
// from ObjectMesh, so a user with mesh data and no links is listed with Meshes and still gets no
// times for it.
struct PresenceRow {
  ChannelId channel;
  TrackedData value;
};

// The channels tracked_data() tests, in its order; Videos follows them.
constexpr PresenceRow kPresence[] = {
    {ChannelId::CameraPose, TrackedData_CameraPose},
    {ChannelId::HeadsetViews, TrackedData_StereoViews},
    {ChannelId::HeadsetProjections, TrackedData_StereoProjections},
    {ChannelId::ObjectPose, TrackedData_Objects},
    {ChannelId::ColliderPose, TrackedData_Colliders},
    {ChannelId::FrameNumber, TrackedData_FrameNumber},
    {ChannelId::GazeDeviceTime, TrackedData_GazeDeviceTime},
    {ChannelId::GazeCombined, TrackedData_GazeCombined},
    {ChannelId::GazeBinocular, TrackedData_GazeBinocular},
    {ChannelId::GazeConvergenceDistance, TrackedData_GazeConvergenceDistance},
    {ChannelId::GazePositionGuide, TrackedData_GazePositionGuide},
    {ChannelId::GazePupilSize, TrackedData_GazePupilSize},
    {ChannelId::GazeBlinkState, TrackedData_GazeBlinkState},
    {ChannelId::GazeEntrancePupil, TrackedData_GazeEntrancePupil},
    {ChannelId::MeshData, TrackedData_Meshes},  // the mesh data, not the links
    {ChannelId::Gizmo3D, TrackedData_Gizmos},
    {ChannelId::ImageFrame, TrackedData_Images},
    {ChannelId::InputPose, TrackedData_ControllerPose},
    {ChannelId::InputButtonState, TrackedData_ControllerButtons},
};

// Room for the common case; the vector grows past it.
constexpr size_t kTrackedDataRoom = 15;

}  // namespace

ReaderCore::ReaderCore(std::unique_ptr<Replay> recording)
    : recording_(std::move(recording)), caches_(reader_detail::CacheTuple<ReaderChannels>::make()) {
  // The check looks at the member because the parameter has already been moved from and is null by
  // now.
  TAMSIL_CHECK(recording_ != nullptr, "reader core without a recording");
}

// The unnamed RecordTypes argument carries no data; it only lets the compiler deduce Ts, and with
// it the order in which the caches are asked.
template <class... Ts>
Result<bool> ReaderCore::offer(RecordTypes<Ts...>, const ReplayItem& item) {
  bool consumed = false;
  std::optional<Error> failure;
  auto offer_one = [&](auto& cache) {
    // The comma fold below visits each cache and cannot be left early, so this test makes the
    // remaining calls do nothing once the item is consumed or a cache has failed.
    if (consumed || failure) return;
    Result<IngestOutcome> outcome = cache.ingest(item);
    if (!outcome.ok()) {
      failure = std::move(outcome).error();
    } else {
      consumed = *outcome == IngestOutcome::Consumed;
    }
  };
  (offer_one(std::get<ChannelCache<Ts>>(caches_)), ...);
  if (failure) return std::move(*failure);
  return consumed;
}

// Turns a run-time channel id into a call with the statically typed cache. The visitor is compiled
// for each cache type, so its body must be valid for every record type even though at most one
// call happens.
template <class Visit>
bool ReaderCore::visit_cache(ChannelId id, Visit&& visit) const {
  return std::apply(
      [&](const auto&... caches) {
        auto visit_one = [&](const auto& cache) {
          using Record = typename std::decay_t<decltype(cache)>::Record;
          if (RecordCodec<Record>::kChannel != id) return false;
          visit(cache);
          return true;
        };
        // The || fold stops at the first cache whose channel matches.
        return (visit_one(caches) || ...);
      },
      caches_);
}

Status ReaderCore::read_incremental(const ErrorReport& report) {
  // Takes every item to the caches; a damaged item or record is left out,
  // reported, and the pass goes on.
  class Handler final : public ItemHandler {
   public:
    Handler(ReaderCore& core, const ErrorReport& report) : core_(core), report_(report) {}
    Status handle(const ReplayItem& item) override {
      Status routed = core_.dispatch_record(item);
      if (!routed.ok()) note(std::move(routed).error());
      // Ok is returned even after a failed item, so a bad item does not reach the source as a
      // failure of the pass.
      return ok_status();
    }
    SampleRoom* room_for(TrackHandle handle) override { return core_.room_for(handle); }
    void skipped(const Error& damage) override { note(damage); }
    std::optional<Error>& first() { return first_; }

   private:
    void note(Error error) {
      // The report has to run before the next line, which may move the error away. With three
      // damaged items it is called three times, while first_ keeps the error of the first.
      if (report_) report_(error);
      if (!first_) first_ = std::move(error);
    }
    ReaderCore& core_;
    // A reference is enough because the handler lives only inside one read_incremental() call.
    const ErrorReport& report_;
    std::optional<Error> first_;
  };
  Handler handler(*this, report);
  Status read = recording_->read_incremental(&handler);
  if (handler.first()) return std::move(*handler.first());
  return read;
}

Status ReaderCore::dispatch_record(const ReplayItem& item) {
  if (const auto* data = std::get_if<DataItem>(&item)) return route(*data);
  // An error here or in dispatch_video() returns before the bookkeeping, so a descriptor that
  // fails leaves users_, tracked_ and routes_ as they were.
  const bool consumed = TAMSIL_TRY(offer(DispatchOrder{}, item));
  if (!consumed) TAMSIL_TRY(dispatch_video(item));
  if (const auto* descriptor = std::get_if<DescriptorItem>(&item)) {
    note_description(*descriptor);
    // This has to follow the offers above: owner_of() asks the caches which of them holds the
    // handle, and they learn of it from the descriptor.
    note_owner(descriptor->handle);
  }
  return ok_status();
}

namespace {

// Per position in the dispatch order: the cache's track of a handle, and the
// storing of a data item into it (Cache::find_track, Cache::store_into).
template <class Caches, class... Ts>
constexpr auto find_track_table(RecordTypes<Ts...>) {
  using Find = void* (*)(Caches&, TrackHandle);
  // The expansion makes one captureless lambda per record type, each convertible to the plain
  // pointer type Find. The track is returned as void* so that every position has the same
  // signature.
  return std::array<Find, sizeof...(Ts)>{[](Caches& caches, TrackHandle handle) -> void* {
    return std::get<ChannelCache<Ts>>(caches).find_track(handle);
  }...};
}

template <class Caches, class... Ts>
constexpr auto store_into_table(RecordTypes<Ts...>) {
  using Store = Result<IngestOutcome> (*)(Caches&, void*, const DataItem&);
  return std::array<Store, sizeof...(Ts)>{[](Caches& caches, void* track, const DataItem& data) {
    // The cast is valid only for a track that find_track() returned at the same position. Both
    // tables must therefore be built from the same order, and a Route keeps position and pointer
    // together.
    return std::get<ChannelCache<Ts>>(caches).store_into(*static_cast<CachedTrack<Ts>*>(track),
                                                         data);
  }...};
}

// Per position in the dispatch order: aims the room at a track of that
// cache when its slots are its records, else returns false.
template <class... Ts>
constexpr auto aim_room_table(RecordTypes<Ts...>) {
  using Aim = bool (*)(TrackRoom&, void*);
  return std::array<Aim, sizeof...(Ts)>{[](TrackRoom& room, void* track) {
    // For other records aim() is not even compiled; their table entry leaves the room as it was.
    if constexpr (RecordTraits<Ts>::kSlotsAreRecords) {
      room.aim(*static_cast<CachedTrack<Ts>*>(track));
      return true;
    } else {
      (void)room;
      (void)track;
      return false;
    }
  }...};
}

}  // namespace

ReaderCore::Route ReaderCore::route_of(TrackHandle handle) const {
  // A handle without an entry gives a default Route, whose owner is kToNone, so callers need no
  // null test.
  const Route* route = routes_.find(handle);
  return route == nullptr ? Route{} : *route;
}

// The core has a single room_, so a returned pointer describes this track only until the next call
// aims it at another one.
SampleRoom* ReaderCore::room_for(TrackHandle handle) {
  static constexpr auto kAimRoom = aim_room_table(DispatchOrder{});
  const Route route = route_of(handle);
  // kToVideo is 0xFE and kToNone 0xFF, so one comparison catches both before the owner is used as
  // a table index.
  if (route.owner >= kToVideo) return nullptr;
  return kAimRoom[route.owner](room_, route.track) ? &room_ : nullptr;
}

Status ReaderCore::route(const DataItem& data) {
  static constexpr auto kStoreInto = store_into_table<Caches>(DispatchOrder{});
  const Route route = route_of(data.handle);
  // Data of a handle that no cache holds is dropped without an error. Both special values must be
  // handled before the table lookup, as neither is a valid index.
  if (route.owner == kToNone) return ok_status();
  if (route.owner == kToVideo) return dispatch_video(data);
  const IngestOutcome outcome = TAMSIL_TRY(kStoreInto[route.owner](caches_, route.track, data));
  if (outcome == IngestOutcome::Consumed) return ok_status();
  // An owner consumes its own data; should it not, the item goes the whole way.
  const bool consumed = TAMSIL_TRY(offer(DispatchOrder{}, data));
  if (!consumed) TAMSIL_TRY(dispatch_video(data));
  return ok_status();
}

template <class... Ts>
uint8_t ReaderCore::owner_of(RecordTypes<Ts...>, TrackHandle handle) const {
  // Positions share one byte with the two special values, so the list must stay shorter than 254
  // types.
  static_assert(sizeof...(Ts) < kToVideo);
  // Example: a handle held by the ColliderPose cache fails the test at position 0 (ObjectPose) and
  // sets owner to 1 at the next. From then on owner differs from kToNone, so later caches are not
  // asked although position still counts up.
  uint8_t owner = kToNone;
  uint8_t position = 0;
  (((owner == kToNone && std::get<ChannelCache<Ts>>(caches_).track(handle)) ? owner = position : 0,
    ++position),
   ...);
  // The video caches are asked last, which matches the order of the offers in dispatch_record().
  if (owner == kToNone && (videos_.frame().track(handle) || videos_.init().track(handle))) {
    owner = kToVideo;
  }
  return owner;
}

void ReaderCore::note_owner(TrackHandle handle) {
  static constexpr auto kFindTrack = find_track_table<Caches>(DispatchOrder{});
  Route route{owner_of(DispatchOrder{}, handle), nullptr};
  // The raw pointer stays in routes_ until the handle is described again, so a cache must keep its
  // tracks at fixed addresses while it grows.
  if (route.owner < kToVideo) route.track = kFindTrack[route.owner](caches_, handle);
  const auto [filed, added] = routes_.try_emplace(handle, route);
  // try_emplace() leaves an existing entry alone, so a repeated description has to overwrite the
  // route here.
  if (!added) *filed = route;
}

Status ReaderCore::dispatch_video(const ReplayItem& item) { return videos_.ingest(item); }

void ReaderCore::note_description(const DescriptorItem& descriptor) {
  // The user is added before the filter, so users() also holds users without any tracked entry.
  users_.insert(descriptor.user);
  // A track that continues one of an earlier file is listed as that one.
  if (descriptor.well_known_type == WellKnownType_Unknown || descriptor.continues_track) return;
  tracked_[descriptor.user].push_back(
      TrackedEntry{std::string(descriptor.cls), std::string(descriptor.prop), descriptor.entity_id,
                   descriptor.user, descriptor.handle, descriptor.well_known_type});
}

ArenaVector<int64_t> ReaderCore::track_times(ResultArena& arena, uint64_t user,
                                             uint32_t tracked) const {
  // The size test must come first because `tracked` is a plain number from the caller: 20 stops
  // there, while 17 (Videos) passes it and stops at the empty optional.
  if (tracked >= kTimesChannel.size() || !kTimesChannel[tracked]) {
    return ArenaVector<int64_t>(arena, 0);
  }
  ArenaVector<int64_t> times;
  // visit_cache() returns only whether the channel was found, so the result travels through the
  // captured variable.
  const bool found = visit_cache(*kTimesChannel[tracked], [&](const auto& cache) {
    times = query_track_times(cache, arena, user);
  });
  TAMSIL_CHECK(found, "no cache for a well-known channel");
  return times;
}

ArenaVector<TrackedData> ReaderCore::tracked_data(ResultArena& arena, uint64_t user) const {
  ArenaVector<TrackedData> out(arena, kTrackedDataRoom);
  for (const PresenceRow& row : kPresence) {
    bool present = false;
    const bool found =
        visit_cache(row.channel, [&](const auto& cache) { present = cache.contains_user(user); });
    TAMSIL_CHECK(found, "no cache for a well-known channel");
    if (present) out.push_back(row.value);
  }
  // Videos has no row in kPresence because its tracks lie in videos_, which visit_cache() does not
  // search.
  if (videos_.has_init_track(user)) out.push_back(TrackedData_Videos);
  return out;
}

Result<TrackHandle> ReaderCore::generic_descriptor(std::string_view cls, std::string_view prop,
                                                   uint64_t entity_id, uint64_t user) const {
  std::vector<TrackHandle> found;
  found.reserve(1);
  recording_->find_descriptors(cls, prop, entity_id, user, found);
  if (found.empty()) return Error::message("Descriptor not in recording.");
  // Of several matches the first one the source lists is taken.
  return found.front();
}

Result<uint64_t> ReaderCore::generic_count(TrackHandle handle, TimeRange range) {
  // The source counts over a list of handles, so the single one is wrapped in an array.
  const TrackHandle handles[] = {handle};
  const uint32_t count = TAMSIL_TRY(recording_->count_in_range(handles, range));
  return uint64_t{count};
}

Result<uint64_t> ReaderCore::generic_data(ResultArena& arena, TrackHandle handle, TimeRange range,
                                          std::span<int64_t> times, std::span<uint8_t> data) {
  const TrackHandle handles[] = {handle};
  ArenaVector<int64_t> time_scratch = ArenaVector<int64_t>::zeroed(arena, times.size());
  // The range query also writes a handle per sample; these are not passed on to the caller.
  ArenaVector<TrackHandle> handle_scratch = ArenaVector<TrackHandle>::zeroed(arena, times.size());
  const uint64_t written = TAMSIL_TRY(
      recording_->query_range(handles, range, handle_scratch.span(), time_scratch.span(), data));
  // The whole zeroed scratch is copied, not just the part written: with room for 8 times and 3
  // samples found, times[3] to times[7] become 0. A failed query returns earlier and leaves
  // `times` untouched.
  std::copy(time_scratch.begin(), time_scratch.end(), times.begin());
  return written;
}

ArenaVector<ImageElement> ReaderCore::image(ResultArena& arena, uint64_t user, TimeRange range,
                                            uint8_t track, const ErrorReport& report) {
  const auto latest = query_latest_per_track(cache<ImageDescriptor>(), arena, range, user);
  ArenaVector<ImageElement> out(arena, latest.size());
  for (size_t i = 0; i < latest.size(); ++i) {
    const ImageDescriptor& descriptor = latest.records[i];
    // Only the latest record of each track is tested; an earlier one with the wanted track byte is
    // not looked for.
    if (descriptor.track != track) continue;
    // Images of other tracks at the same time carry payloads of other indices.
    const auto same_track = [&](const ImageDescriptor& tie) { return tie.track == track; };
    // The payload index is the track byte, so only ties with that byte count. For ties with track
    // bytes 0, 1 and 1 and a wanted track of 1, the occurrence is 2.
    const auto occurrence = static_cast<uint32_t>(
        std::count_if(latest.ties[i].begin(), latest.ties[i].end(), same_track));
    Result<std::span<uint8_t>> bytes = read_payload_bytes(
        *recording_, arena,
        PayloadAt{latest.handles[i], latest.times[i], descriptor.track, occurrence},
        descriptor.image_data_length);
    if (!bytes.ok()) {
      if (report) report(bytes.error());
      // Later images move up, so positions in `out` need not match those in `latest`.
      continue;
    }
    out.push_back(ImageElement{descriptor, *bytes});
  }
  return out;
}

ArenaVector<MeshElement> ReaderCore::latest_meshes(ResultArena& arena, uint64_t user,
                                                   TimeRange range, const ErrorReport& report) {
  const auto latest = query_latest_per_track(cache<MeshDataVorlin>(), arena, range, user);
  ArenaVector<MeshElement> out(arena, latest.size());
  for (size_t i = 0; i < latest.size(); ++i) {
    const MeshDataVorlin& mesh = latest.records[i];
    // Unlike in image(), every tie counts, because the payload indices 0 (vertices) and 1
    // (indices) are the same for each mesh.
    const auto occurrence = static_cast<uint32_t>(latest.ties[i].size());
    // Inside the lambda a failing TAMSIL_TRY leaves only this mesh, not the whole query. A mesh is
    // kept only when both of its arrays were read.
    auto read = [&]() -> Result<MeshElement> {
      const std::span<Vector3f32> vertices = TAMSIL_TRY(read_payload_array<Vector3f32>(
          *recording_, arena, PayloadAt{latest.handles[i], latest.times[i], 0, occurrence},
          mesh.num_vertices));
      const std::span<int32_t> indices = TAMSIL_TRY(read_payload_array<int32_t>(
          *recording_, arena, PayloadAt{latest.handles[i], latest.times[i], 1, occurrence},
          mesh.num_indices));
      return MeshElement{mesh.mesh_id, vertices, indices};
    };
    Result<MeshElement> element = read();
    if (!element.ok()) {
      if (report) report(element.error());
      continue;
    }
    out.push_back(*element);
  }
  return out;
}

ArenaVector<LabelElement> ReaderCore::latest_entity_labels(ResultArena& arena, uint64_t user,
                                                           TimeRange range,
                                                           const ErrorReport& report) {
  const auto latest = query_latest_per_track(cache<EntityLabelID>(), arena, range, user);
  const size_t n = latest.size();
  // The labels are read in the order of their times (and of their handles,
  // which a writer numbers as it describes the tracks, at equal times): the
  // order in which a recording stores their payloads, so that the reads walk
  // forwards through the source (and its read buffer) instead of jumping for
  // every label. The sort is stable over the entries and takes linear time.
  // The result and the errors keep the order of the entries.
  struct Read {
    int64_t time;
    // The position in `latest`, carried through the sort so that a label read in time order finds
    // its way back to its entry.
    size_t entry;
    TrackHandle handle;
    uint32_t label_len;
    uint32_t occurrence;
  };
  ArenaVector<Read> reads(arena, n);
  for (size_t i = 0; i < n; ++i) {
    reads.push_back(Read{latest.times[i], i, latest.handles[i], latest.records[i].label_len,
                         static_cast<uint32_t>(latest.ties[i].size())});
  }
  constexpr uint64_t kSignBit = uint64_t{1} << 63;  // signed times in unsigned order
  // Flipping the top bit maps -1 to 0x7FFFFFFFFFFFFFFF and 0 to 0x8000000000000000, so -1 sorts
  // before 0. Without it, negative times would come after the positive ones.
  radix_sort<2>(reads.span(), ArenaVector<Read>::zeroed(arena, n).span(), [](const Read& read) {
    return std::array<uint64_t, 2>{static_cast<uint64_t>(read.time) ^ kSignBit,
                                   handle_to_u64(read.handle)};
  });
  ArenaVector<std::span<uint8_t>> labels = ArenaVector<std::span<uint8_t>>::zeroed(arena, n);
  std::vector<std::pair<size_t, Error>> failures;
  constexpr size_t kAhead = 8;  // lookups whose memory is asked for early
  for (size_t j = 0; j < n; ++j) {
    // Adding to j avoids n - kAhead, which would wrap around for n below 8. With n = 10, j = 0 and
    // j = 1 announce the reads 8 and 9.
    if (j + kAhead < n) {
      recording_->prefetch_payload(reads[j + kAhead].handle, reads[j + kAhead].time, 0);
    }
    const Read& read = reads[j];
    Result<std::span<uint8_t>> label = read_payload_bytes(
        *recording_, arena, PayloadAt{read.handle, read.time, 0, read.occurrence}, read.label_len);
    if (label.ok()) {
      labels[read.entry] = *label;
    } else {
      failures.emplace_back(read.entry, std::move(label).error());
    }
  }
  // Failures were collected in read order; the loop below needs them by entry. Each entry fails at
  // most once, so there are no equal keys to keep in order.
  std::sort(failures.begin(), failures.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  ArenaVector<LabelElement> out(arena, n);
  size_t failed = 0;
  for (size_t i = 0; i < n; ++i) {
    // Walks both lists together. With four entries and failures at 0 and 2, those two are reported
    // in that order and `out` receives entries 1 and 3.
    if (failed < failures.size() && failures[failed].first == i) {
      if (report) report(failures[failed].second);
      ++failed;
      continue;
    }
    out.push_back(LabelElement{latest.records[i], labels[i]});
  }
  return out;
}

std::optional<VideoFrameDescriptor> ReaderCore::video_frames_meta(UserAtTime at,
                                                                  uint32_t track) const {
  // The query object is built for this one call. Metadata needs no access to the recording, unlike
  // the three methods below, which pass it in together with the arena.
  return VideoQuery(videos_, track).frames_meta(at.time, at.user_id);
}

Result<ArenaVector<VideoFrameBytes>> ReaderCore::video_frames(ResultArena& arena, UserAtTime at,
                                                              uint32_t track) {
  return VideoQuery(videos_, track).frames(arena, *recording_, at.time, at.user_id);
}

Result<std::optional<VideoFrameBytes>> ReaderCore::video_frame_single_only(ResultArena& arena,
                                                                           UserAtTime at,
                                                                           uint32_t track) {
  return VideoQuery(videos_, track).single_frame(arena, *recording_, at.time, at.user_id);
}

Result<std::optional<VideoFrameBytes>> ReaderCore::video_frame_init_packet(ResultArena& arena,
                                                                           uint64_t user,
                                                                           uint32_t track) {
  return VideoQuery(videos_, track).init_packet(arena, *recording_, user);
}

std::span<const TrackedEntry> ReaderCore::tracked_entries(uint64_t user) const {
  const auto found = tracked_.find(user);
  // find() is used so that asking for an unknown user adds no empty list.
  if (found == tracked_.end()) return {};
  // The span points into the user's vector, so reading another description of that user may move
  // the entries and leave it dangling.
  return found->second;
}

std::vector<const TrackedEntry*> ReaderCore::tracked_entries_with(uint64_t user,
                                                                  TrackHandle handle) const {
  std::vector<const TrackedEntry*> out;
  for (const TrackedEntry& entry : tracked_entries(user)) {
    // The pointers refer to the stored entries and are bound by the same lifetime as the span from
    // tracked_entries().
    if (entry.handle == handle) out.push_back(&entry);
  }
  return out;
}

}  // namespace tamsil
