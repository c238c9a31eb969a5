// Fuzz target: the writer's storing exports with arbitrary record contents.
//
// The input is a program (support/program.hpp) of steps. Each step takes an
// operation byte (which export, modulo the table below), a user byte (one of
// four users), a signed 16-bit time step and then the export's arguments as
// raw bytes: whole C structures, whatever their enumerations and booleans
// hold; element counts of slices bounded by a byte; a flag that passes a null
// data pointer with a non-zero length. The writer writes to a callback.
//
// A failed store is expected (a refused enumeration, a time stamp out of
// order); a Panic is a finding. Once the writer is destroyed, the stream it
// delivered must read back through a file connector without any error, since
// it is this library's own writing; then every query runs on it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/exercise.hpp"
#include "support/findings.hpp"
#include "support/memory_bound.hpp"
#include "support/program.hpp"
#include "support/scratch_files.hpp"
#include "tamsil.h"

namespace {

using tamsil_fuzz::no_panic;
using tamsil_fuzz::Program;

// A writer arena of 16 MiB and its track buffers, then what one input byte
// can make the writer keep.
constexpr size_t kWriterFixedBytes = 48u << 20;
constexpr size_t kWriterBytesPerInputByte = 256;
constexpr size_t kMaxSliceElements = 8;
constexpr size_t kMaxPayloadBytes = 255;

std::vector<uint8_t> stream;

void on_data(Sliceu8 data) {
  if (data.data != nullptr) stream.insert(stream.end(), data.data, data.data + data.len);
}

struct Session {
  WorldWriter* writer = nullptr;
  Program program;
  UserAtTime at{};
  std::vector<TrackHandle> handles;
};

template <class T>
using StoreOne = Error (*)(WorldWriter*, UserAtTime, const T*);

template <class T, StoreOne<T> store>
void one(Session& s, const char* name) {
  const T value = s.program.take<T>();
  no_panic(store(s.writer, s.at, &value), name);
}

// The element count (bounded) and the null-pointer flag of a slice argument.
struct SliceShape {
  size_t count;
  bool null_data;
};
SliceShape slice_shape(Program& program) {
  const auto byte = program.take<uint8_t>();
  return {static_cast<size_t>(byte & 0x7f) % (kMaxSliceElements + 1), (byte & 0x80) != 0};
}

template <class Slice, class T>
using StoreSlice = Error (*)(WorldWriter*, UserAtTime, Slice);

template <class Slice, class T, StoreSlice<Slice, T> store>
void many(Session& s, const char* name) {
  const SliceShape shape = slice_shape(s.program);
  const std::vector<T> values = s.program.take_array<T>(shape.count);
  const Slice slice{shape.null_data ? nullptr : values.data(), values.size()};
  no_panic(store(s.writer, s.at, slice), name);
}

void mesh(Session& s, const char*) {
  const auto id = s.program.take<uint64_t>();
  const SliceShape vertex_shape = slice_shape(s.program);
  const SliceShape index_shape = slice_shape(s.program);
  const auto vertices = s.program.take_array<Vector3f32>(vertex_shape.count);
  const auto indices = s.program.take_array<int32_t>(index_shape.count);
  no_panic(
      world_writer_mesh_data(s.writer, s.at, id,
                             {vertex_shape.null_data ? nullptr : vertices.data(), vertices.size()},
                             {index_shape.null_data ? nullptr : indices.data(), indices.size()}),
      "world_writer_mesh_data");
}

void label(Session& s, const char*) {
  const auto entity = s.program.take<EntityLabelID>();
  const auto length = s.program.take<uint8_t>();
  const auto bytes = s.program.take_bytes(length);
  const std::string text(bytes.begin(), bytes.end());  // stops at its first NUL when read
  no_panic(world_writer_entity_label(s.writer, s.at, entity, length == 0 ? nullptr : text.c_str()),
           "world_writer_entity_label");
}

std::span<const uint8_t> payload(Program& program) {
  return program.take_bytes(std::min<size_t>(program.take<uint8_t>(), kMaxPayloadBytes));
}

void image(Session& s, const char*) {
  const auto descriptor = s.program.take<ImageDescriptor>();
  const auto bytes = payload(s.program);
  no_panic(world_writer_image(s.writer, s.at, &descriptor, {bytes.data(), bytes.size()}),
           "world_writer_image");
}

void video(Session& s, const char*) {
  auto descriptor = s.program.take<VideoFrameDescriptor>();
  descriptor.common_meta.rendered_time = s.at.time;
  const auto bytes = payload(s.program);
  no_panic(
      world_writer_video_frame(s.writer, s.at.user_id, &descriptor, {bytes.data(), bytes.size()}),
      "world_writer_video_frame");
}

std::string name(Program& program) {
  const auto bytes = program.take_bytes(program.take<uint8_t>() % 40);
  return std::string(bytes.begin(), bytes.end());
}

void register_track(Session& s, const char*) {
  const std::string cls = name(s.program);
  const std::string prop = name(s.program);
  Descriptor request{};
  request.cls = cls.c_str();
  request.prop = prop.c_str();
  request.entity_id = s.program.take<uint64_t>();
  request.user = s.at.user_id;
  request.len = s.program.take<uint16_t>();
  request.well_known_type = s.program.take<WellKnownType>();
  TrackHandle handle{};
  if (no_panic(world_writer_generic_descriptor(s.writer, request, &handle),
               "world_writer_generic_descriptor") == Error_Ok) {
    s.handles.push_back(handle);
  }
}

void generic(Session& s, const char*) {
  // One of the registered handles, or the raw bytes of any handle.
  const auto pick = s.program.take<uint8_t>();
  const TrackHandle handle =
      pick < s.handles.size() ? s.handles[pick] : s.program.take<TrackHandle>();
  const SliceShape shape = slice_shape(s.program);
  std::vector<int64_t> times(shape.count);
  for (size_t i = 0; i < times.size(); ++i) times[i] = s.at.time + static_cast<int64_t>(i);
  std::vector<uint8_t> data(times.size() * std::min<size_t>(handle.size_of, 4096));
  const auto given = s.program.take_bytes(data.size());
  std::copy(given.begin(), given.end(), data.begin());
  // Data shorter than the handle claims is never passed: the export reads
  // times.len * size_of bytes from it.
  if (data.size() != times.size() * size_t{handle.size_of}) return;
  no_panic(
      world_writer_generic_data(
          s.writer, handle, {shape.null_data ? nullptr : times.data(), times.size()}, data.data()),
      "world_writer_generic_data");
}

void handle_io(Session& s, const char*) {
  no_panic(world_writer_handle_io(s.writer), "world_writer_handle_io");
}

void flush(Session& s, const char*) {
  no_panic(world_writer_flush(s.writer), "world_writer_flush");
}

struct Operation {
  void (*run)(Session&, const char*);
  const char* name;
};

const Operation kOperations[] = {
    {one<uint32_t, world_writer_frame_number>, "world_writer_frame_number"},
    {one<CameraPose, world_writer_headset_camera>, "world_writer_headset_camera"},
    {one<StereoViews, world_writer_headset_views>, "world_writer_headset_views"},
    {one<StereoProjections, world_writer_headset_projections>, "world_writer_headset_projections"},
    {one<CombinedGaze, world_writer_gaze_combined>, "world_writer_gaze_combined"},
    {one<BinocularGaze, world_writer_gaze_binocular>, "world_writer_gaze_binocular"},
    {one<EyeTrackerDeviceTimestamp, world_writer_gaze_eye_tracker_device_time>,
     "world_writer_gaze_eye_tracker_device_time"},
    {one<ConvergenceDistance, world_writer_gaze_convergence_distance>,
     "world_writer_gaze_convergence_distance"},
    {one<PositionGuide, world_writer_gaze_position_guide>, "world_writer_gaze_position_guide"},
    {one<PupilSizeAbsolute, world_writer_gaze_pupil_size_absolute>,
     "world_writer_gaze_pupil_size_absolute"},
    {one<EntrancePupilData, world_writer_gaze_entrance_pupil>, "world_writer_gaze_entrance_pupil"},
    {many<SliceInstanceLifetime, InstanceLifetime, world_writer_instance_lifetime>,
     "world_writer_instance_lifetime"},
    {many<SliceObjectPose, ObjectPose, world_writer_object_poses>, "world_writer_object_poses"},
    {many<SliceObjectMesh, ObjectMesh, world_writer_object_meshes>, "world_writer_object_meshes"},
    {many<SliceColliderShape, ColliderShape, world_writer_collider_geometries>,
     "world_writer_collider_geometries"},
    {many<SliceColliderPose, ColliderPose, world_writer_collider_poses>,
     "world_writer_collider_poses"},
    {many<SliceGizmo3D, Gizmo3D, world_writer_gizmos_3d>, "world_writer_gizmos_3d"},
    {many<SliceControllerButtonState, ControllerButtonState, world_writer_controller_button_state>,
     "world_writer_controller_button_state"},
    {many<SliceControllerPose, ControllerPose, world_writer_controller_poses>,
     "world_writer_controller_poses"},
    {mesh, "world_writer_mesh_data"},
    {label, "world_writer_entity_label"},
    {image, "world_writer_image"},
    {video, "world_writer_video_frame"},
    {register_track, "world_writer_generic_descriptor"},
    {generic, "world_writer_generic_data"},
    {handle_io, "world_writer_handle_io"},
    {flush, "world_writer_flush"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamsil_fuzz;
  start_logging();
  const MemoryBound bound(size, kWriterFixedBytes, kWriterBytesPerInputByte);
  static const std::string path = scratch_path("written.tamsil");

  stream.clear();
  Session s{nullptr, Program({data, size}), {}, {}};
  if (no_panic(world_writer_from_callback(&s.writer, on_data), "world_writer_from_callback") !=
      Error_Ok) {
    finding("no callback writer");
  }
  while (!s.program.done()) {
    const auto op = s.program.take<uint8_t>();
    s.at.user_id = 1 + s.program.take<uint8_t>() % 4;
    s.at.time += s.program.take<int16_t>();
    const Operation& operation = kOperations[op % std::size(kOperations)];
    operation.run(s, operation.name);
  }
  if (no_panic(world_writer_destroy(&s.writer), "world_writer_destroy") != Error_Ok) {
    drain_log();
    finding("a callback writer failed to finish its stream");
  }
  drain_log();

  write_file(path, stream);
  WorldConnector* connector = nullptr;
  if (no_panic(world_connector_from_file(&connector, path.c_str()), "world_connector_from_file") !=
      Error_Ok) {
    finding("the written stream does not open");
  }
  WorldReader* reader = nullptr;
  if (world_reader_from_connector(&reader, connector) != Error_Ok) {
    finding("no reader over the written stream");
  }
  if (no_panic(world_reader_read_incremental(reader), "world_reader_read_incremental") !=
      Error_Ok) {
    finding("the written stream does not read back");
  }
  exercise_reader_and_destroy(reader);
  world_connector_destroy(&connector);
  drain_log();
  return 0;
}
