// The reader exports: a WorldReader made from a connector, its incremental
// reading, and the queries over what it has read.
//
// The constructor, read_incremental, the generic-track exports and destroy
// run in the coded frames of capi/frame.hpp; every other query returns its
// result by value in the query frame, which gives the result's default after
// a fault. Every export that returns data, except recording_information,
// first resets the reader's arena, and so do read_incremental and the
// generic-track exports: whatever a query returns by pointer is valid until
// the next such call on the same reader.
//
// A query that cannot read a payload reports the failure (report_error): a
// log line "Encountered an error: " + the rendered error when logging is on,
// then the error callback, if one is set, with Error and its context.
// read_incremental reports so every damaged record or sample it skipped, and
// then returns Error once with the first of them. While the callback runs,
// the reader refuses every other call on it (Error, or the empty result of a
// query, with a frame log line; world_reader_destroy too, leaving the handle
// as it is) except set_error_callback and recording_information, and so
// does a world view's scrub that borrows it: nothing the callback does can
// free or overwrite what the interrupted call is working on. The
// entries that could be read are still returned. A recorded label that is not
// one NUL-terminated string, and a tracked entry whose class or property name
// holds a NUL, are left out and reported the same way.
//
// Caller mistakes are codes, never faults: a null connector or out-pointer is
// NullPointerPassed; generic_data with a handle of element size 0, a null
// buffer for a non-empty series of times, or a size beyond the address space
// is Error. A null error callback empties the slot.
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "capi/c_values.hpp"
#include "capi/frame.hpp"
#include "capi/handles.hpp"
#include "common/log.hpp"
#include "core/channel_queries.hpp"
#include "tamsil.h"

namespace tamsil::capi {
namespace {

constexpr std::string_view kNoRecordingAvailable = "No recording available.";
constexpr std::string_view kNoClass = "Could not read class.";
constexpr std::string_view kNoProp = "Could not read prop.";
constexpr std::string_view kZeroElementSize = "Mismatching parameters.";

void report_error(WorldReader& reader, const tamsil::Error& error) {
  TAMSIL_LOG(LogLevel_Error, "Encountered an error: ", error.render());
  if (reader.error_callback == nullptr) return;
  // Cleared also when a C++ callback throws through the call.
  struct InCallback {
    explicit InCallback(WorldReader& r) : reader(r) { reader.in_callback = true; }
    ~InCallback() { reader.in_callback = false; }
    WorldReader& reader;
  } running(reader);
  reader.error_callback(Error_Error, reader.error_ctx);
}

tamsil::Error in_callback_error() { return tamsil::Error::message(std::string(kReaderInCallback)); }

ErrorReport reporter(WorldReader& reader) {
  return [&reader](const tamsil::Error& error) { report_error(reader, error); };
}

TimeRange range_of(const UserInTimeRange& meta) {
  return TimeRange{meta.first_inclusive, meta.last_inclusive};
}

template <class Slice, class T>
Slice slice_of(const ArenaVector<T>& vector) {
  return Slice{vector.data(), vector.size()};
}

// The elements of `in`, each converted to its C value, as a slice of the arena.
template <class Slice, class Range, class Convert>
Slice converted(ResultArena& arena, const Range& in, Convert&& convert) {
  using Out = std::remove_const_t<std::remove_pointer_t<decltype(Slice::data)>>;
  ArenaVector<Out> out(arena, in.size());
  for (const auto& element : in) out.push_back(convert(element));
  return slice_of<Slice>(out);
}

// A query export: the arena is reset before the body runs. From inside the
// reader's error callback it is refused with a log line and `fallback`.
template <class R, class Body>
R reader_query(const char* name, WorldReader* context, R fallback, Body&& body) noexcept {
  return query_frame(name, context, fallback, [&](WorldReader& reader) {
    if (reader.in_callback) {
      log_error_line(name, in_callback_error());
      return fallback;
    }
    reader.arena.reset();
    return body(reader);
  });
}

// A coded export that resets the arena first; refused (Error) from inside
// the reader's error callback.
template <class Body>
::Error reader_method(const char* name, WorldReader* context, Body&& body) noexcept {
  return method_frame(name, context, [&](WorldReader& reader) -> Status {
    if (reader.in_callback) return in_callback_error();
    reader.arena.reset();
    return body(reader);
  });
}

// The three shapes of the latest-value exports, over the channel of Rec.
template <class Rec>
ChannelQueryResult<Rec> latest(WorldReader& reader, const UserInTimeRange& meta) {
  return query_latest_per_track(reader.core.cache<Rec>(), reader.arena, range_of(meta),
                                meta.user_id);
}

template <class TimesValues, class Rec>
TimesValues latest_series(WorldReader& reader, const UserInTimeRange& meta) {
  const ChannelQueryResult<Rec> result = latest<Rec>(reader, meta);
  TimesValues out{};
  out.times = slice_of<Slicei64>(result.times);
  out.values = slice_of<decltype(out.values)>(result.records);
  return out;
}

template <class OptionTimeValue, class Rec>
OptionTimeValue latest_value(WorldReader& reader, const UserInTimeRange& meta) {
  const ChannelQueryResult<Rec> result = latest<Rec>(reader, meta);
  const std::optional<size_t> at = latest_entry(result);
  if (!at) return none<OptionTimeValue>();
  decltype(OptionTimeValue::t) value{};
  value.time = result.times[*at];
  value.value = result.records[*at];
  return some<OptionTimeValue>(value);
}

template <class Slice, class Rec>
Slice latest_records(WorldReader& reader, const UserInTimeRange& meta) {
  return slice_of<Slice>(latest<Rec>(reader, meta).records);
}

// A recorded name can be handed out as a C string only when it holds no NUL.
bool fits_c_string(std::string_view name) { return name.find('\0') == std::string_view::npos; }

// A copy of a name, NUL-terminated, in the arena.
const char* arena_c_string(ResultArena& arena, std::string_view name) {
  TAMSIL_CHECK(fits_c_string(name), "a name with a NUL copied as a C string");
  std::span<char> copy = arena.allocate_array<char>(name.size() + 1);
  std::memcpy(copy.data(), name.data(), name.size());
  return copy.data();
}

VideoFrame c_frame(const VideoFrameBytes& frame) {
  return VideoFrame{frame.meta, Sliceu8{frame.data.data(), frame.data.size()}};
}

// An absent frame: every field zero.
OptionVideoFrame no_frame() { return none<OptionVideoFrame>(); }

// An absent descriptor holds frame_type Init and zeros elsewhere.
OptionVideoFrameDescriptor no_descriptor() {
  OptionVideoFrameDescriptor out{};
  out.t.common_meta.frame_type = FrameType_Init;
  return out;
}

OptionVideoFrame optional_frame(WorldReader& reader,
                                Result<std::optional<VideoFrameBytes>> frame) {
  if (!frame.ok()) {
    report_error(reader, frame.error());
    return no_frame();
  }
  if (!frame->has_value()) return no_frame();
  return some<OptionVideoFrame>(c_frame(**frame));
}

}  // namespace
}  // namespace tamsil::capi

using tamsil::ArenaVector;
using tamsil::Result;
using tamsil::Status;
using tamsil::TimeRange;
using tamsil::capi::reader_method;
using tamsil::capi::reader_query;
using tamsil::capi::converted;
using tamsil::capi::slice_of;

extern "C" {

TAMSIL_API Error world_reader_from_connector(WorldReader** context,
                                             WorldConnector* connector) noexcept {
  if (connector == nullptr) {
    if (context != nullptr) *context = nullptr;
    return Error_NullPointerPassed;
  }
  return tamsil::capi::constructor_frame(
      __func__, context, [&]() -> Result<std::unique_ptr<WorldReader>> {
        if (connector->source == nullptr) {
          return tamsil::Error::message(std::string(tamsil::capi::kNoRecordingAvailable));
        }
        return std::make_unique<WorldReader>(std::move(connector->source));
      });
}

TAMSIL_API Error world_reader_read_incremental(WorldReader* context) noexcept {
  return reader_method(__func__, context, [](WorldReader& reader) {
    return reader.core.read_incremental(tamsil::capi::reporter(reader));
  });
}

// A null function empties the slot again.
TAMSIL_API void world_reader_set_error_callback(WorldReader* context, ErrorCallback error_callback,
                                                void* error_ctx) noexcept {
  if (context == nullptr) return;
  context->error_callback = error_callback;
  context->error_ctx = error_callback == nullptr ? nullptr : error_ctx;
}

TAMSIL_API SliceTrackedData world_reader_tracked_data(WorldReader* context,
                                                      uint64_t user) noexcept {
  return reader_query(__func__, context, SliceTrackedData{}, [&](WorldReader& reader) {
    return slice_of<SliceTrackedData>(reader.core.tracked_data(reader.arena, user));
  });
}

TAMSIL_API SliceWellKnownTypedTrack world_reader_tracked_well_knowns(WorldReader* context,
                                                                    uint64_t user) noexcept {
  return reader_query(__func__, context, SliceWellKnownTypedTrack{}, [&](WorldReader& reader) {
    return converted<SliceWellKnownTypedTrack>(
        reader.arena, reader.core.tracked_entries(user), [](const tamsil::TrackedEntry& entry) {
          return WellKnownTypedTrack{entry.handle,
                                     static_cast<WellKnownType>(entry.well_known_type)};
        });
  });
}

TAMSIL_API SliceTrackedWellKnownInfo world_reader_tracked_well_knowns_info(WorldReader* context,
                                                                          TrackHandle handle,
                                                                          uint64_t user) noexcept {
  return reader_query(__func__, context, SliceTrackedWellKnownInfo{}, [&](WorldReader& reader) {
    const std::vector<const tamsil::TrackedEntry*> entries =
        reader.core.tracked_entries_with(user, handle);
    ArenaVector<TrackedWellKnownInfo> out(reader.arena, entries.size());
    for (const tamsil::TrackedEntry* entry : entries) {
      if (!tamsil::capi::fits_c_string(entry->cls) || !tamsil::capi::fits_c_string(entry->prop)) {
        tamsil::capi::report_error(
            reader, tamsil::Error::message(std::string(tamsil::capi::kTrackNameNotAscii)));
        continue;
      }
      out.push_back(TrackedWellKnownInfo{tamsil::capi::arena_c_string(reader.arena, entry->cls),
                                         tamsil::capi::arena_c_string(reader.arena, entry->prop),
                                         entry->entity_id, user});
    }
    return slice_of<SliceTrackedWellKnownInfo>(out);
  });
}

TAMSIL_API Sliceu64 world_reader_list_users(WorldReader* context) noexcept {
  return reader_query(__func__, context, Sliceu64{}, [&](WorldReader& reader) {
    return converted<Sliceu64>(reader.arena, reader.core.users(),
                               [](uint64_t user) { return user; });
  });
}

TAMSIL_API SliceMesh world_reader_latest_meshes_for(WorldReader* context,
                                                    UserInTimeRange meta) noexcept {
  return reader_query(__func__, context, SliceMesh{}, [&](WorldReader& reader) {
    const ArenaVector<tamsil::MeshElement> meshes = reader.core.latest_meshes(
        reader.arena, meta.user_id, tamsil::capi::range_of(meta), tamsil::capi::reporter(reader));
    return converted<SliceMesh>(reader.arena, meshes, [](const tamsil::MeshElement& mesh) {
      return Mesh{mesh.mesh_id, SliceVector3f32{mesh.vertices.data(), mesh.vertices.size()},
                  Slicei32{mesh.indices.data(), mesh.indices.size()}};
    });
  });
}

TAMSIL_API SliceEntityLabel world_reader_latest_entity_labels_for(WorldReader* context,
                                                                 UserInTimeRange meta) noexcept {
  return reader_query(__func__, context, SliceEntityLabel{}, [&](WorldReader& reader) {
    const ArenaVector<tamsil::LabelElement> labels = reader.core.latest_entity_labels(
        reader.arena, meta.user_id, tamsil::capi::range_of(meta), tamsil::capi::reporter(reader));
    ArenaVector<EntityLabel> out(reader.arena, labels.size());
    for (const tamsil::LabelElement& label : labels) {
      if (!tamsil::capi::is_c_string(label.label)) {
        tamsil::capi::report_error(
            reader, tamsil::Error::message(std::string(tamsil::capi::kLabelNotAscii)));
        continue;
      }
      out.push_back(EntityLabel{label.meta, reinterpret_cast<const char*>(label.label.data())});
    }
    return slice_of<SliceEntityLabel>(out);
  });
}

// The latest-value exports, one row per channel.
#define TAMSIL_LATEST(name, Shape, Result, Rec)                                                \
  TAMSIL_API Result name(WorldReader* context, UserInTimeRange meta) noexcept {               \
    return reader_query(#name, context, Result{}, [&](WorldReader& reader) {                  \
      return tamsil::capi::Shape<Result, Rec>(reader, meta);                                  \
    });                                                                                        \
  }

TAMSIL_LATEST(world_reader_latest_instance_lifetime_for, latest_series, TimesValuesInstanceLifetime,
              InstanceLifetime)
TAMSIL_LATEST(world_reader_latest_object_poses_for, latest_series, TimesValuesObjectPose,
              ObjectPose)
TAMSIL_LATEST(world_reader_latest_object_meshes_for, latest_series, TimesValuesObjectMesh,
              ObjectMesh)
TAMSIL_LATEST(world_reader_latest_frame_numbers_for, latest_series, TimesValuesu32,
              tamsil::FrameNumber)
TAMSIL_LATEST(world_reader_latest_headset_camera_for, latest_series, TimesValuesCameraPose,
              CameraPose)
TAMSIL_LATEST(world_reader_latest_headset_projections_for, latest_series,
              TimesValuesStereoProjections, StereoProjections)
TAMSIL_LATEST(world_reader_latest_headset_views_for, latest_series, TimesValuesStereoViews,
              StereoViews)
TAMSIL_LATEST(world_reader_latest_collider_geometries_for, latest_series, TimesValuesColliderShape,
              ColliderShape)
TAMSIL_LATEST(world_reader_latest_collider_poses_for, latest_series, TimesValuesColliderPose,
              ColliderPose)
TAMSIL_LATEST(world_reader_latest_gizmos_3d_for, latest_series, TimesValuesGizmo3D, Gizmo3D)
TAMSIL_LATEST(world_reader_latest_gaze_combined_for, latest_value, OptionTimeValueCombinedGaze,
              CombinedGaze)
TAMSIL_LATEST(world_reader_latest_gaze_binocular_for, latest_value, OptionTimeValueBinocularGaze,
              BinocularGaze)
TAMSIL_LATEST(world_reader_latest_gaze_device_time_for, latest_value,
              OptionTimeValueEyeTrackerDeviceTimestamp, EyeTrackerDeviceTimestamp)
TAMSIL_LATEST(world_reader_latest_gaze_convergence_distance_for, latest_value,
              OptionTimeValueConvergenceDistance, ConvergenceDistance)
TAMSIL_LATEST(world_reader_latest_gaze_position_guide_for, latest_value,
              OptionTimeValuePositionGuide, PositionGuide)
TAMSIL_LATEST(world_reader_latest_gaze_pupil_size_abs_for, latest_value,
              OptionTimeValuePupilSizeAbsolute, PupilSizeAbsolute)
TAMSIL_LATEST(world_reader_latest_gaze_blink_state_for, latest_value, OptionTimeValueBlinkState,
              BlinkState)
TAMSIL_LATEST(world_reader_latest_gaze_entrance_pupil_for, latest_value,
              OptionTimeValueEntrancePupilData, EntrancePupilData)
TAMSIL_LATEST(world_reader_latest_controller_button_states_for, latest_records,
              SliceControllerButtonState, ControllerButtonState)
TAMSIL_LATEST(world_reader_latest_controller_poses_for, latest_records, SliceControllerPose,
              ControllerPose)

#undef TAMSIL_LATEST

TAMSIL_API SliceImageData world_reader_image(WorldReader* context, UserInTimeRange meta,
                                            uint8_t track) noexcept {
  return reader_query(__func__, context, SliceImageData{}, [&](WorldReader& reader) {
    const ArenaVector<tamsil::ImageElement> images =
        reader.core.image(reader.arena, meta.user_id, tamsil::capi::range_of(meta), track,
                          tamsil::capi::reporter(reader));
    return converted<SliceImageData>(reader.arena, images, [](const tamsil::ImageElement& image) {
      return ImageData{image.descriptor, Sliceu8{image.data.data(), image.data.size()}};
    });
  });
}

TAMSIL_API OptionVideoFrameDescriptor world_reader_video_frames_meta(WorldReader* context,
                                                                    UserAtTime meta,
                                                                    VideoTrack track) noexcept {
  return reader_query(__func__, context, tamsil::capi::no_descriptor(), [&](WorldReader& reader) {
    const std::optional<VideoFrameDescriptor> descriptor =
        reader.core.video_frames_meta(meta, static_cast<uint32_t>(track));
    if (!descriptor) return tamsil::capi::no_descriptor();
    return tamsil::capi::some<OptionVideoFrameDescriptor>(*descriptor);
  });
}

TAMSIL_API SliceVideoFrame world_reader_video_frames(WorldReader* context, UserAtTime meta,
                                                    VideoTrack track) noexcept {
  return reader_query(__func__, context, SliceVideoFrame{}, [&](WorldReader& reader) {
    Result<ArenaVector<tamsil::VideoFrameBytes>> frames =
        reader.core.video_frames(reader.arena, meta, static_cast<uint32_t>(track));
    if (!frames.ok()) {
      tamsil::capi::report_error(reader, frames.error());
      return SliceVideoFrame{};
    }
    return converted<SliceVideoFrame>(reader.arena, *frames, tamsil::capi::c_frame);
  });
}

TAMSIL_API OptionVideoFrame world_reader_video_frame_single_only(WorldReader* context,
                                                                UserAtTime meta,
                                                                VideoTrack track) noexcept {
  return reader_query(__func__, context, tamsil::capi::no_frame(), [&](WorldReader& reader) {
    return tamsil::capi::optional_frame(
        reader,
        reader.core.video_frame_single_only(reader.arena, meta, static_cast<uint32_t>(track)));
  });
}

TAMSIL_API OptionVideoFrame world_reader_video_frame_init_packet(WorldReader* context,
                                                                uint64_t user_id,
                                                                VideoTrack track) noexcept {
  return reader_query(__func__, context, tamsil::capi::no_frame(), [&](WorldReader& reader) {
    return tamsil::capi::optional_frame(
        reader,
        reader.core.video_frame_init_packet(reader.arena, user_id, static_cast<uint32_t>(track)));
  });
}

TAMSIL_API Error world_reader_generic_descriptor(WorldReader* context, const char* cls,
                                                 const char* prop, uint64_t id, uint64_t user,
                                                 TrackHandle* handle) noexcept {
  if (handle == nullptr) return Error_NullPointerPassed;
  return reader_method(__func__, context, [&](WorldReader& reader) -> Status {
    if (cls == nullptr) return tamsil::Error::message(std::string(tamsil::capi::kNoClass));
    if (prop == nullptr) return tamsil::Error::message(std::string(tamsil::capi::kNoProp));
    *handle = TAMSIL_TRY(reader.core.generic_descriptor(cls, prop, id, user));
    return tamsil::ok_status();
  });
}

TAMSIL_API Error world_reader_generic_count(WorldReader* context, TrackHandle handle,
                                            int64_t first_inclusive, int64_t last_inclusive,
                                            uint32_t* count) noexcept {
  if (count == nullptr) return Error_NullPointerPassed;
  return reader_method(__func__, context, [&](WorldReader& reader) -> Status {
    const uint64_t found = TAMSIL_TRY(
        reader.core.generic_count(handle, TimeRange{first_inclusive, last_inclusive}));
    *count = static_cast<uint32_t>(found);
    return tamsil::ok_status();
  });
}

TAMSIL_API Error world_reader_generic_data(WorldReader* context, TrackHandle handle,
                                           int64_t first_inclusive, int64_t last_inclusive,
                                           SliceMuti64 times, void* data) noexcept {
  return reader_method(__func__, context, [&](WorldReader& reader) -> Status {
    if (handle.size_of == 0) {
      return tamsil::Error::message(std::string(tamsil::capi::kZeroElementSize));
    }
    const size_t count = times.data == nullptr ? 0 : static_cast<size_t>(times.len);
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size_t{handle.size_of}, &bytes)) {
      return tamsil::Error::message(std::string(tamsil::capi::kGenericDataTooLarge));
    }
    if (bytes > 0 && data == nullptr) {
      return tamsil::Error::message(std::string(tamsil::capi::kNoGenericData));
    }
    const std::span<int64_t> time_out(times.data, count);
    const std::span<uint8_t> data_out(static_cast<uint8_t*>(data), bytes);
    TAMSIL_TRY(reader.core.generic_data(reader.arena, handle,
                                        TimeRange{first_inclusive, last_inclusive}, time_out,
                                        data_out));
    return tamsil::ok_status();
  });
}

TAMSIL_API RecordingInformation world_reader_recording_information(
    const WorldReader* context) noexcept {
  return tamsil::capi::query_frame(__func__, context, RecordingInformation{},
                                   [](const WorldReader& reader) {
                                     const tamsil::TimeSpan span =
                                         reader.core.recording().time_range();
                                     return RecordingInformation{span.duration, span.first,
                                                                 span.last};
                                   });
}

TAMSIL_API Slicei64 world_reader_track_times(WorldReader* context, uint64_t user_id,
                                            TrackedData times) noexcept {
  return reader_query(__func__, context, Slicei64{}, [&](WorldReader& reader) {
    return slice_of<Slicei64>(
        reader.core.track_times(reader.arena, user_id, static_cast<uint32_t>(times)));
  });
}

TAMSIL_API Error world_reader_destroy(WorldReader** context) noexcept {
  // A reader whose callback is running is still in use further up the stack.
  if (context != nullptr && *context != nullptr && (*context)->in_callback) {
    tamsil::capi::log_error_line(__func__, tamsil::capi::in_callback_error());
    return Error_Error;
  }
  return tamsil::capi::destroy_frame(__func__, context);
}

}  // extern "C"
