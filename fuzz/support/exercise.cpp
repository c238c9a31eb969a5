/*
 * Queries a connector, a reader and its views, and reads the memory that returned slices point to.
 * The touch helpers walk a result by its shape: a slice, a pair of times and values, or an option.
 * The ask functions group the queries by what they need: a range, a moment, a user or a view.
 * exercise_reader_and_destroy feeds them from the recording's own time span and user list, and
 * leaves the views to the end because one of them has to outlive the reader.
 */
#include "support/exercise.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/findings.hpp"

namespace tamsil_fuzz {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// The most listed users, tracks and generic samples one input asks about.
constexpr size_t kMaxUsers = 3;
constexpr size_t kMaxTracks = 16;
constexpr uint32_t kMaxGenericSamples = 256;

// The volatile store keeps the compiler from dropping the summing loop, and with it the reads that
// the sanitizers watch.
volatile uint8_t sink;

void touch_bytes(const void* data, uint64_t size) {
  if (data == nullptr || size == 0) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint8_t sum = 0;
  for (uint64_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  sink = sum;
}

void touch_string(const char* text) {
  if (text != nullptr) touch_bytes(text, std::strlen(text) + 1);
}

// The arrays an element points to; most elements point nowhere.
template <class T>
void touch_nested(const T&) {}
// The plain overloads win over the empty template for their exact type. An element type that gains
// a pointer needs its own overload here, above touch, or its array goes unread without any error.
void touch_nested(const Mesh& mesh) {
  touch_bytes(mesh.vertices.data, mesh.vertices.len * sizeof(Vector3f32));
  touch_bytes(mesh.indices.data, mesh.indices.len * sizeof(int32_t));
}
void touch_nested(const EntityLabel& label) { touch_string(label.label); }
void touch_nested(const ImageData& image) { touch_bytes(image.data.data, image.data.len); }
void touch_nested(const VideoFrame& frame) { touch_bytes(frame.data.data, frame.data.len); }
void touch_nested(const TrackedWellKnownInfo& info) {
  touch_string(info.cls);
  touch_string(info.prop);
}

// The elements are read as raw bytes first, so a bad slice shows up before a pointer taken from
// one of its elements is followed.
template <class Slice>
void touch(const Slice& slice) {
  if (slice.data == nullptr) return;
  touch_bytes(slice.data, slice.len * sizeof(*slice.data));
  for (uint64_t i = 0; i < slice.len; ++i) touch_nested(slice.data[i]);
}

// Each slice is walked by its own length, so times and values need not be equally long.
template <class TimesValues>
void touch_series(const TimesValues& series) {
  touch(series.times);
  touch(series.values);
}

// Reads only the flag. The overload for OptionVideoFrame goes further, because a frame's bytes lie
// behind a pointer, which it follows only when is_some is set.
template <class Option>
void touch_option(const Option& option) {
  touch_bytes(&option.is_some, 1);
}
void touch_option(const OptionVideoFrame& option) {
  if (option.is_some != 0) touch_nested(option.t);
}

// The moments and ranges asked about: before, at and after the recording's
// time span and in its middle, the whole span, and one range given backwards.
struct Moments {
  int64_t first;
  int64_t mid;
  int64_t last;

  std::vector<int64_t> times() const { return {kMin, first, mid, last, kMax}; }
  std::vector<UserInTimeRange> ranges(uint64_t user) const {
    return {{user, kMin, kMax}, {user, first, last}, {user, mid, mid}, {user, last, first}};
  }
};

Moments moments_of(const RecordingInformation& info) {
  // Halving before adding avoids the signed overflow that first + last could cause near the ends
  // of int64_t. Each half is truncated, so the result can be one off: 3 and 5 give 1 + 2 = 3.
  return Moments{info.first, info.first / 2 + info.last / 2, info.last};
}

void ask_ranges(WorldReader* reader, const UserInTimeRange& range) {
  touch(world_reader_latest_meshes_for(reader, range));
  touch(world_reader_latest_entity_labels_for(reader, range));
  touch_series(world_reader_latest_instance_lifetime_for(reader, range));
  touch_series(world_reader_latest_object_poses_for(reader, range));
  touch_series(world_reader_latest_object_meshes_for(reader, range));
  touch_series(world_reader_latest_frame_numbers_for(reader, range));
  touch_series(world_reader_latest_headset_camera_for(reader, range));
  touch_series(world_reader_latest_headset_projections_for(reader, range));
  touch_series(world_reader_latest_headset_views_for(reader, range));
  touch_option(world_reader_latest_gaze_combined_for(reader, range));
  touch_option(world_reader_latest_gaze_binocular_for(reader, range));
  touch_option(world_reader_latest_gaze_device_time_for(reader, range));
  touch_option(world_reader_latest_gaze_convergence_distance_for(reader, range));
  touch_option(world_reader_latest_gaze_position_guide_for(reader, range));
  touch_option(world_reader_latest_gaze_pupil_size_abs_for(reader, range));
  touch_option(world_reader_latest_gaze_blink_state_for(reader, range));
  touch_option(world_reader_latest_gaze_entrance_pupil_for(reader, range));
  touch_series(world_reader_latest_collider_geometries_for(reader, range));
  touch_series(world_reader_latest_collider_poses_for(reader, range));
  touch_series(world_reader_latest_gizmos_3d_for(reader, range));
  touch(world_reader_latest_controller_button_states_for(reader, range));
  touch(world_reader_latest_controller_poses_for(reader, range));
  for (const uint8_t track : {0, 1, 255}) touch(world_reader_image(reader, range, track));
}

void ask_moment(WorldReader* reader, const UserAtTime& at) {
  for (const VideoTrack track : {VideoTrack_Unknown, VideoTrack_RenderedGame, VideoTrack(7)}) {
    touch_option(world_reader_video_frames_meta(reader, at, track));
    touch(world_reader_video_frames(reader, at, track));
    touch_option(world_reader_video_frame_single_only(reader, at, track));
    touch_option(world_reader_video_frame_init_packet(reader, at.user_id, track));
  }
}

// A generic track found again by its description, counted and copied.
void ask_generic(WorldReader* reader, const std::string& cls, const std::string& prop,
                 uint64_t entity, uint64_t user) {
  TrackHandle handle{};
  if (no_panic(
          world_reader_generic_descriptor(reader, cls.c_str(), prop.c_str(), entity, user, &handle),
          "world_reader_generic_descriptor") != Error_Ok) {
    return;
  }
  // The count covers the full time range, and the buffers below are sized from it.
  uint32_t count = 0;
  if (no_panic(world_reader_generic_count(reader, handle, kMin, kMax, &count),
               "world_reader_generic_count") != Error_Ok) {
    return;
  }
  // The count depends on the recording, so it is capped before it sizes a buffer. With 300 samples
  // the buffers hold 256 while the request still spans the full range, so the call also has to
  // respect a times slice that is too short.
  const uint32_t samples = std::min(count, kMaxGenericSamples);
  std::vector<int64_t> times(samples);
  // The data pointer is passed without a length, so the buffer must hold handle.size_of bytes for
  // each entry of times. For 256 samples of 12 bytes that is 3072 bytes.
  std::vector<uint8_t> data(static_cast<size_t>(samples) * handle.size_of);
  no_panic(world_reader_generic_data(reader, handle, kMin, kMax, {times.data(), times.size()},
                                     data.data()),
           "world_reader_generic_data");
}

void ask_tracks(WorldReader* reader, uint64_t user) {
  touch(world_reader_tracked_data(reader, user));
  const SliceWellKnownTypedTrack found = world_reader_tracked_well_knowns(reader, user);
  touch(found);
  // The list is copied because the loop below makes further reader queries and should not depend
  // on found.data staying valid through them.
  std::vector<WellKnownTypedTrack> tracks;
  if (found.data != nullptr) {
    tracks.assign(found.data, found.data + std::min<uint64_t>(found.len, kMaxTracks));
  }
  for (const WellKnownTypedTrack& track : tracks) {
    const SliceTrackedWellKnownInfo infos =
        world_reader_tracked_well_knowns_info(reader, track.track_handle, user);
    touch(infos);
    if (infos.data == nullptr || infos.len == 0) continue;
    const TrackedWellKnownInfo info = infos.data[0];
    if (info.cls == nullptr || info.prop == nullptr) continue;
    // cls and prop become std::string copies as the arguments are built, so ask_generic does not
    // rely on the reader's strings during its own queries.
    ask_generic(reader, info.cls, info.prop, info.entity, info.user);
  }
  // Goes one past TrackedData_ControllerButtons on purpose. Together with the all-ones value after
  // the loop, this asks about kinds beyond that constant.
  for (uint32_t kind = 0; kind <= TrackedData_ControllerButtons + 1; ++kind) {
    touch(world_reader_track_times(reader, user, TrackedData(kind)));
  }
  touch(world_reader_track_times(reader, user, TrackedData(0xffffffffu)));
}

// Takes no reader, which is what allows the call after the reader is gone.
void ask_view(WorldView* view) {
  touch(world_view_collider_poses(view));
  touch(world_view_entity_labels(view));
  for (const CoordinateSystem system :
       {CoordinateSystem_World, CoordinateSystem_Head, CoordinateSystem(5)}) {
    touch_option(world_view_gaze_binocular(view, system));
  }
  touch_option(world_view_gaze_pupil_size(view));
  touch_option(world_view_gaze_convergence_distance(view));
  touch_option(world_view_gaze_entrance_pupil(view));
  touch_option(world_view_frame_number(view));
  for (uint32_t eye = 0; eye <= LookedAtWith_BothEyes + 1; ++eye) {
    touch(world_view_looked_at(view, LookedAtWith(eye)));
  }
}

}  // namespace

// Only the return codes matter here, so both version queries may write to the same variable. The
// connector stays alive for the caller.
void exercise_connector(WorldConnector* connector) {
  ConnectionReadyState state{};
  Version version{};
  no_panic(world_connector_connection_state(connector, &state), "world_connector_connection_state");
  no_panic(world_connector_app_version(connector, &version), "world_connector_app_version");
  no_panic(world_connector_stream_version(connector, &version), "world_connector_stream_version");
  no_panic(world_connector_check_compatible(connector), "world_connector_check_compatible");
}

void exercise_reader_and_destroy(WorldReader*& reader) {
  // Must come before the queries: most of them return a slice or an option instead of an Error, so
  // the callback is how their panics are noticed.
  world_reader_set_error_callback(reader, on_reader_error, nullptr);
  const Moments moments = moments_of(world_reader_recording_information(reader));

  std::vector<uint64_t> users;
  const Sliceu64 listed = world_reader_list_users(reader);
  touch(listed);
  if (listed.data != nullptr) {
    // At most three listed users are kept, which makes five with the two added below. Each gets
    // four ranges and five moments, so the work per input stays limited however many users are
    // listed. A listed user 0 is simply asked twice.
    users.assign(listed.data, listed.data + std::min<uint64_t>(listed.len, kMaxUsers));
  }
  // Users the recording does not hold, and user 0, which some queries treat
  // as every user.
  users.push_back(0);
  users.push_back(std::numeric_limits<uint64_t>::max());

  for (const uint64_t user : users) {
    for (const UserInTimeRange& range : moments.ranges(user)) ask_ranges(reader, range);
    for (const int64_t time : moments.times()) ask_moment(reader, UserAtTime{user, time});
    ask_tracks(reader, user);
  }

  // One view at a time; the last one outlives the reader.
  WorldView* last = nullptr;
  for (const uint64_t user : users) {
    // The previous view is destroyed here and not at the end of its own round, so that the view
    // from the final round is still there after the loop.
    if (last != nullptr) world_view_destroy(&last);
    if (no_panic(world_view_for_user(&last, user), "world_view_for_user") != Error_Ok) continue;
    for (const int64_t time : moments.times()) {
      // The view is queried even when the scrub returns an error other than Panic, so its state
      // after a failed scrub is exercised too.
      no_panic(world_view_scrub_to(last, reader, time), "world_view_scrub_to");
      ask_view(last);
    }
  }
  no_panic(world_reader_destroy(&reader), "world_reader_destroy");
  if (last != nullptr) {
    ask_view(last);
    no_panic(world_view_destroy(&last), "world_view_destroy");
  }
  // Comes after both destroy calls, so log lines queued by them are checked as well.
  drain_log();
}

}  // namespace tamsil_fuzz
