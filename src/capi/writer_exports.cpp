// The writer's exports: a WorldWriter is a WorldRecorder over a file, one TCP
// client or the caller's callback; every storing export hands its C arguments
// to the recorder's operation for its channel.
//
// Null pointers where a record, a handle or an out-pointer belongs return
// NullPointerPassed and change nothing.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "capi/c_values.hpp"
#include "capi/frame.hpp"
#include "common/log.hpp"
#include "core/world_recorder.hpp"
#include "core/writer_profile.hpp"
#include "stream/io/callback_sink.hpp"
#include "stream/open/recording_sink.hpp"
#include "tamsil.h"

// Each C call here ends as one operation on a WorldRecorder that the handle owns. The two
// constructor exports choose a byte sink and a WriterProfile, then meet in make_writer, which
// builds the recorder over the sink. The storing exports turn C pointers and slices into
// references and spans and reach the recorder through with_recorder, which supplies the method
// frame. Generic tracks need an order of calls: the TrackHandle filled in by
// world_writer_generic_descriptor goes into world_writer_generic_data, where its size_of decides
// how many bytes are read. Destroying the handle closes the recorder first, so the outcome of the
// last writes can still be returned.
struct WorldWriter {
  std::unique_ptr<tamsil::WorldRecorder> recorder;
};

namespace tamsil::capi {
namespace {

inline constexpr std::string_view kNoCallback = "No data callback passed";
inline constexpr std::string_view kNoLabel = "Could not convert ASCII string";

// Takes ownership of the sink. When the recorder cannot be created, TAMSIL_TRY returns the error
// and the half-built handle is freed with it, so a handle that reaches the caller has its recorder
// set; with_recorder dereferences it without a test on the strength of that.
Result<std::unique_ptr<WorldWriter>> make_writer(std::unique_ptr<ByteSink> sink,
                                                 WriterProfile profile) {
  auto writer = std::make_unique<WorldWriter>();
  writer->recorder = TAMSIL_TRY(WorldRecorder::create(std::move(sink), profile));
  return writer;
}

Result<std::unique_ptr<WorldWriter>> writer_from_uri(const char* text) {
  // Text that c_string rejects ends the call here, before a sink is opened. The view borrows the
  // caller's characters.
  const std::string_view uri = TAMSIL_TRY(c_string(text));
  RecordingSink opened = TAMSIL_TRY(open_recording_sink(uri));
  // Only the sink member is moved out, so reading opened.streamed in the same argument list is
  // valid in whichever order the arguments are evaluated. A streamed sink gets the realtime
  // profile; the rest share the storage profile with callback writers.
  return make_writer(std::move(opened.sink),
                     opened.streamed ? WriterProfile::realtime() : storage_profile());
}

Result<std::unique_ptr<WorldWriter>> writer_from_callback(DataCallback callback) {
  TAMSIL_LOG(LogLevel_Info, "Writing to callback");
  // A null callback is reported with a message instead of NullPointerPassed, and before a sink or
  // recorder exists. The log line above is written in this case too.
  if (callback == nullptr) return Error::message(std::string(kNoCallback));
  return make_writer(std::make_unique<CallbackSink>(callback), storage_profile());
}

// Runs `body` on the writer's recorder in the method frame.
template <class Body>
::Error with_recorder(const char* name, WorldWriter* context, Body&& body) {
  return method_frame(name, context, [&](WorldWriter& writer) { return body(*writer.recorder); });
}

// One record of a channel without payload, through a pointer.
template <class T>
::Error store_one(const char* name, WorldWriter* context, UserAtTime user, const T* data) {
  // Tested before the frame is entered, because the body dereferences data. The type T is all that
  // tells the recorder which channel is meant: name goes to the frame only.
  if (data == nullptr) return Error_NullPointerPassed;
  return with_recorder(name, context,
                       [&](WorldRecorder& recorder) { return recorder.record(user, *data); });
}

// One record per element of a slice, in order.
template <class Slice>
::Error store_each(const char* name, WorldWriter* context, UserAtTime user, const Slice& slice) {
  // The one user and time given by the caller apply to the whole slice. The slice is converted
  // inside the frame, so the conversion runs under it as well.
  return with_recorder(name, context, [&](WorldRecorder& recorder) {
    return recorder.record_each(user, input_span(slice));
  });
}

Status generic_data(WorldRecorder& recorder, TrackHandle handle, Slicei64 times,
                    const void* data) {
  const std::span<const int64_t> stamps = input_span(times);
  // Tested before data, so a call with no samples succeeds even when data is null.
  if (stamps.empty()) return ok_status();
  if (data == nullptr) return Error::message(std::string(kNoGenericData));
  size_t bytes = 0;
  // The product becomes the length of a span over raw memory, so a wrapped value would describe
  // the wrong range. With a 64-bit size_t, 2^61 stamps of 16 bytes would wrap to 0; here that
  // returns an error instead.
  if (__builtin_mul_overflow(stamps.size(), size_t{handle.size_of}, &bytes)) {
    return Error::message(std::string(kGenericDataTooLarge));
  }
  // A void pointer carries no length, so the caller must provide this many readable bytes, the
  // samples lying back to back in the order of times. Three stamps with a size_of of 16 make a
  // span of 48 bytes.
  return recorder.generic_data(handle, stamps,
                               std::span<const uint8_t>(static_cast<const uint8_t*>(data), bytes));
}

}  // namespace
}  // namespace tamsil::capi

using tamsil::Status;
using tamsil::WorldRecorder;
using tamsil::capi::input_span;
using tamsil::capi::with_recorder;

extern "C" {

TAMSIL_API Error world_writer_from_uri(WorldWriter** context, const char* uri) noexcept {
  return tamsil::capi::constructor_frame("world_writer_from_uri", context,
                                         [&] { return tamsil::capi::writer_from_uri(uri); });
}

TAMSIL_API Error world_writer_from_callback(WorldWriter** context, DataCallback callback) noexcept {
  return tamsil::capi::constructor_frame(
      "world_writer_from_callback", context,
      [&] { return tamsil::capi::writer_from_callback(callback); });
}

TAMSIL_API Error world_writer_handle_io(WorldWriter* context) noexcept {
  return with_recorder("world_writer_handle_io", context,
                       [](WorldRecorder& recorder) { return recorder.handle_io(); });
}

TAMSIL_API Error world_writer_flush(WorldWriter* context) noexcept {
  return with_recorder("world_writer_flush", context,
                       [](WorldRecorder& recorder) { return recorder.flush(); });
}

// The records stored one at a time, through a pointer.
#define TAMSIL_STORE_ONE(name, Type)                                                       \
  TAMSIL_API Error name(WorldWriter* context, UserAtTime user, const Type* data) noexcept { \
    return tamsil::capi::store_one(#name, context, user, data);                            \
  }
// The first use defines world_writer_frame_number taking a const uint32_t*, and #name hands the
// frame that same name as text. A new line here needs a payload type that WorldRecorder::record
// accepts and that no other channel uses, since store_one passes on nothing else to tell channels
// apart.
TAMSIL_STORE_ONE(world_writer_frame_number, uint32_t)
TAMSIL_STORE_ONE(world_writer_headset_camera, CameraPose)
TAMSIL_STORE_ONE(world_writer_headset_views, StereoViews)
TAMSIL_STORE_ONE(world_writer_headset_projections, StereoProjections)
TAMSIL_STORE_ONE(world_writer_gaze_combined, CombinedGaze)
TAMSIL_STORE_ONE(world_writer_gaze_binocular, BinocularGaze)
TAMSIL_STORE_ONE(world_writer_gaze_eye_tracker_device_time, EyeTrackerDeviceTimestamp)
TAMSIL_STORE_ONE(world_writer_gaze_convergence_distance, ConvergenceDistance)
TAMSIL_STORE_ONE(world_writer_gaze_position_guide, PositionGuide)
TAMSIL_STORE_ONE(world_writer_gaze_pupil_size_absolute, PupilSizeAbsolute)
TAMSIL_STORE_ONE(world_writer_gaze_entrance_pupil, EntrancePupilData)
#undef TAMSIL_STORE_ONE

// The records stored as a series, one sample per slice element.
#define TAMSIL_STORE_EACH(name, SliceType)                                                  \
  TAMSIL_API Error name(WorldWriter* context, UserAtTime user, SliceType slice) noexcept { \
    return tamsil::capi::store_each(#name, context, user, slice);                           \
  }
TAMSIL_STORE_EACH(world_writer_instance_lifetime, SliceInstanceLifetime)
TAMSIL_STORE_EACH(world_writer_object_poses, SliceObjectPose)
TAMSIL_STORE_EACH(world_writer_object_meshes, SliceObjectMesh)
TAMSIL_STORE_EACH(world_writer_collider_geometries, SliceColliderShape)
TAMSIL_STORE_EACH(world_writer_collider_poses, SliceColliderPose)
TAMSIL_STORE_EACH(world_writer_gizmos_3d, SliceGizmo3D)
TAMSIL_STORE_EACH(world_writer_controller_button_state, SliceControllerButtonState)
TAMSIL_STORE_EACH(world_writer_controller_poses, SliceControllerPose)
#undef TAMSIL_STORE_EACH

TAMSIL_API Error world_writer_mesh_data(WorldWriter* context, UserAtTime user, uint64_t mesh,
                                        SliceVector3f32 vertices, Slicei32 indices) noexcept {
  return with_recorder("world_writer_mesh_data", context, [&](WorldRecorder& recorder) {
    return recorder.mesh_data(user, mesh, input_span(vertices), input_span(indices));
  });
}

// The label is taken as its bytes up to and including the NUL, unchecked;
// only the entity id of `entity` is used.
TAMSIL_API Error world_writer_entity_label(WorldWriter* context, UserAtTime user,
                                           EntityLabelID entity, const char* label) noexcept {
  // The label is tested inside the frame, so a null context is answered first, and a null label
  // yields a message rather than NullPointerPassed.
  return with_recorder("world_writer_entity_label", context, [&](WorldRecorder& recorder) -> Status {
    if (label == nullptr) return tamsil::Error::message(std::string(tamsil::capi::kNoLabel));
    // The terminator is counted because world_view_entity_labels later returns stored labels as
    // plain C strings. "cup" gives 4 bytes and an empty label gives 1, so the span is never empty.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(label),
                                         std::strlen(label) + 1);
    return recorder.entity_label(user, entity.entity, bytes);
  });
}

TAMSIL_API Error world_writer_image(WorldWriter* context, UserAtTime user,
                                    const ImageDescriptor* image, Sliceu8 data) noexcept {
  if (image == nullptr) return Error_NullPointerPassed;
  return with_recorder("world_writer_image", context, [&](WorldRecorder& recorder) {
    return recorder.image(user, *image, input_span(data));
  });
}

// Takes a bare user id where the other per-user exports take a UserAtTime, so no separate time is
// passed to the recorder beside the descriptor.
TAMSIL_API Error world_writer_video_frame(WorldWriter* context, uint64_t user_id,
                                          const VideoFrameDescriptor* frame_data,
                                          Sliceu8 data) noexcept {
  if (frame_data == nullptr) return Error_NullPointerPassed;
  return with_recorder("world_writer_video_frame", context, [&](WorldRecorder& recorder) {
    return recorder.video_frame(user_id, *frame_data, input_span(data));
  });
}

// The caller's handle is assigned only on success: when the recorder refuses the request,
// TAMSIL_TRY returns before the assignment and *handle keeps its old value.
TAMSIL_API Error world_writer_generic_descriptor(WorldWriter* context, Descriptor request,
                                                 TrackHandle* handle) noexcept {
  if (handle == nullptr) return Error_NullPointerPassed;
  return with_recorder("world_writer_generic_descriptor", context,
                       [&](WorldRecorder& recorder) -> Status {
                         *handle = TAMSIL_TRY(recorder.generic_descriptor(request));
                         return tamsil::ok_status();
                       });
}

// A null data pointer is judged by the helper and not up front, because it is acceptable when
// times is empty.
TAMSIL_API Error world_writer_generic_data(WorldWriter* context, TrackHandle handle,
                                           Slicei64 times, const void* data) noexcept {
  return with_recorder("world_writer_generic_data", context, [&](WorldRecorder& recorder) {
    return tamsil::capi::generic_data(recorder, handle, times, data);
  });
}

// The recorder is freed and the variable nulled whatever happens; a failure
// of the final writing is reported, since data was lost.
TAMSIL_API Error world_writer_destroy(WorldWriter** context) noexcept {
  // close() is called explicitly while the recorder is still alive, since a destructor has no way
  // to return a status.
  return tamsil::capi::destroy_frame("world_writer_destroy", context, [](WorldWriter& writer) {
    return writer.recorder->close();
  });
}

}  // extern "C"
