// The reader's exports through the shared library: sessions are recorded with
// the writer's exports, opened with a connector and read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capi/support/crafted_recording.hpp"
#include "capi/support/log_capture.hpp"
#include "capi/support/recorded_writes.hpp"
#include "support/os_support.hpp"
#include "tamsil.h"

namespace {

namespace fs = std::filesystem;
using tamsil_test::LogCapture;

constexpr uint64_t kUser = 1;
constexpr uint64_t kViewsOnlyUser = 2;  // records head views and an object pose only
constexpr uint64_t kNoDataUser = 3;
constexpr int64_t kTimes[2] = {10, 20};
constexpr int64_t kViewsOnlyTime = 15;

// ---------------------------------------------------------------------------
// Record values

// Comparison of records field by field (their padding is not part of them).
template <class T>
bool same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
bool same(const InstanceLifetime& a, const InstanceLifetime& b) {
  return a.instance_id == b.instance_id && a.enabled == b.enabled;
}
bool same(const ColliderShape& a, const ColliderShape& b) {
  return a.collider_id == b.collider_id && a.object_id == b.object_id &&
         a.collider_type == b.collider_type && same(a.shape, b.shape);
}
bool same(const Gizmo3D& a, const Gizmo3D& b) {
  return a.gizmo_id == b.gizmo_id && same(a.simple_geometry, b.simple_geometry) &&
         same(a.frame_transform, b.frame_transform) && same(a.color, b.color);
}
bool same(const ControllerButtonState& a, const ControllerButtonState& b) {
  return a.device == b.device && std::memcmp(&a.primary_button, &b.primary_button, 11) == 0;
}

Matrix4f32 matrix(float base) {
  Matrix4f32 m{};
  for (int i = 0; i < 16; ++i) m.m[i] = base + static_cast<float>(i);
  return m;
}

Shape shape(ShapeType type, float base) {
  Shape s{};
  s.shape_type = type;
  for (int i = 0; i < 3; ++i) s.points[i] = Point3f32{base + i, base + 2 * i, base + 3 * i};
  return s;
}

// One time step of the session of kUser: every record kind once, with values
// that differ between steps and between kinds (views and projections carry
// two matrices each, but other ones).
struct Step {
  uint32_t frame;
  CameraPose camera;
  StereoViews views;
  StereoProjections projections;
  CombinedGaze combined;
  BinocularGaze binocular;
  EyeTrackerDeviceTimestamp device_time;
  ConvergenceDistance convergence;
  PositionGuide guide;
  PupilSizeAbsolute pupil;
  BlinkState blink;
  EntrancePupilData entrance;
  InstanceLifetime lifetime;
  ObjectPose pose;
  ObjectMesh object_mesh;
  ColliderShape collider_shape;
  ColliderPose collider_pose;
  Gizmo3D gizmo;
  ControllerButtonState buttons;
  ControllerPose controller;
};

Step step(int i) {
  const float f = 1000.0f * static_cast<float>(i + 1);
  Step s{};
  s.frame = 100 + static_cast<uint32_t>(i);
  s.camera = CameraPose{matrix(f + 100)};
  s.views = StereoViews{matrix(f + 200), matrix(f + 220)};
  s.projections = StereoProjections{matrix(f + 300), matrix(f + 320)};
  s.combined = CombinedGaze{{{f + 1, f + 2, f + 3}, {f + 4, f + 5, f + 6}}};
  s.binocular = BinocularGaze{{{f + 11, f + 12, f + 13}, {f + 14, f + 15, f + 16}},
                              {{f + 17, f + 18, f + 19}, {f + 20, f + 21, f + 22}}};
  s.device_time = EyeTrackerDeviceTimestamp{5000u + static_cast<uint64_t>(i)};
  s.convergence = ConvergenceDistance{f + 30};
  s.guide = PositionGuide{{f + 31, f + 32}, {f + 33, f + 34}};
  s.pupil = PupilSizeAbsolute{f + 35, f + 36};
  s.blink = i == 0 ? BlinkState{BlinkStatePerEye_Open, BlinkStatePerEye_Close}
                   : BlinkState{BlinkStatePerEye_Close, BlinkStatePerEye_Invalid};
  s.entrance = EntrancePupilData{{f + 41, f + 42, f + 43}, {f + 44, f + 45, f + 46}};
  s.lifetime = InstanceLifetime{77, static_cast<uint8_t>(i == 0 ? 1 : 0)};
  s.pose = ObjectPose{7, {matrix(f + 400)}};
  s.object_mesh = ObjectMesh{7, 90u + static_cast<uint64_t>(i)};
  s.collider_shape = ColliderShape{70, 7, ColliderType_Trigger,
                                   shape(i == 0 ? ShapeType_AABB : ShapeType_Sphere, f + 500)};
  s.collider_pose = ColliderPose{70, {matrix(f + 600)}};
  s.gizmo = Gizmo3D{33, shape(ShapeType_Line, f + 700), {matrix(f + 800)},
                    ColorRGB{1, static_cast<uint8_t>(i), 3}};
  s.buttons = ControllerButtonState{XRInputDevice_Left, 1, 0, 1, 0, 1, 0, 1, 0,
                                    static_cast<uint8_t>(i), 1, 0};
  s.controller = ControllerPose{XRInputDevice_Left, {matrix(f + 900)}};
  return s;
}

// ---------------------------------------------------------------------------
// The session

const Vector3f32 kVertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const int32_t kIndices[3] = {0, 1, 2};
const uint8_t kImageBytes[4] = {0, 64, 128, 255};
constexpr uint8_t kImageTrack = 2;
const uint8_t kInitPacket[2] = {0xA0, 0xA1};
const uint8_t kKeyPacket[3] = {1, 1, 1};
const uint8_t kDeltaPacket[2] = {2, 2};
constexpr int64_t kVideoTimes[3] = {1000, 1010, 1020};
const int64_t kGenericTimes[3] = {100, 200, 300};
const float kGenericValues[3] = {1.5f, 2.5f, 3.5f};
constexpr uint64_t kGenericEntity = 5;

#define EXPECT_OK(call) EXPECT_EQ((call), Error_Ok) << #call

VideoFrameDescriptor video_frame(FrameType type, uint32_t id, Optionu32 depends_on, int64_t time) {
  VideoFrameDescriptor d{};
  d.track = VideoTrack_RenderedGame;
  d.format = VideoFormat_CommonVideoH264v1;
  d.dimensions = FrameDimension{64, 48};
  d.common_meta = FrameMeta{type, id, depends_on, time};
  return d;
}

// Records the whole session through `w` and returns the generic track's
// handle.
TrackHandle record_session(WorldWriter* w) {
  for (int i = 0; i < 2; ++i) {
    const Step s = step(i);
    const UserAtTime at{kUser, kTimes[i]};
    EXPECT_OK(world_writer_frame_number(w, at, &s.frame));
    EXPECT_OK(world_writer_headset_camera(w, at, &s.camera));
    EXPECT_OK(world_writer_headset_views(w, at, &s.views));
    EXPECT_OK(world_writer_headset_projections(w, at, &s.projections));
    EXPECT_OK(world_writer_gaze_combined(w, at, &s.combined));
    EXPECT_OK(world_writer_gaze_binocular(w, at, &s.binocular));
    EXPECT_OK(world_writer_gaze_eye_tracker_device_time(w, at, &s.device_time));
    EXPECT_OK(world_writer_gaze_convergence_distance(w, at, &s.convergence));
    EXPECT_OK(world_writer_gaze_position_guide(w, at, &s.guide));
    EXPECT_OK(world_writer_gaze_pupil_size_absolute(w, at, &s.pupil));
    EXPECT_OK(world_writer_gaze_entrance_pupil(w, at, &s.entrance));
    EXPECT_OK(world_writer_instance_lifetime(w, at, SliceInstanceLifetime{&s.lifetime, 1}));
    EXPECT_OK(world_writer_object_poses(w, at, SliceObjectPose{&s.pose, 1}));
    EXPECT_OK(world_writer_object_meshes(w, at, SliceObjectMesh{&s.object_mesh, 1}));
    EXPECT_OK(world_writer_collider_geometries(w, at, SliceColliderShape{&s.collider_shape, 1}));
    EXPECT_OK(world_writer_collider_poses(w, at, SliceColliderPose{&s.collider_pose, 1}));
    EXPECT_OK(world_writer_gizmos_3d(w, at, SliceGizmo3D{&s.gizmo, 1}));
    EXPECT_OK(world_writer_controller_button_state(w, at, SliceControllerButtonState{&s.buttons, 1}));
    EXPECT_OK(world_writer_controller_poses(w, at, SliceControllerPose{&s.controller, 1}));
  }
  // The recorder has no storing export for blink states: a track of the
  // caller's with the channel's names and element size fills that channel.
  TrackHandle blink{};
  EXPECT_OK(world_writer_generic_descriptor(
      w, Descriptor{"gaze", "blink_state", 0, kUser, 8, WellKnownType_Unknown}, &blink));
  const BlinkState blinks[2] = {step(0).blink, step(1).blink};
  EXPECT_OK(world_writer_generic_data(w, blink, Slicei64{kTimes, 2}, blinks));

  const Step other = step(1);
  const UserAtTime other_at{kViewsOnlyUser, kViewsOnlyTime};
  EXPECT_OK(world_writer_headset_views(w, other_at, &other.views));
  EXPECT_OK(world_writer_object_poses(w, other_at, SliceObjectPose{&other.pose, 1}));

  const UserAtTime first{kUser, kTimes[0]};
  EXPECT_OK(world_writer_entity_label(w, first, EntityLabelID{42, 0}, "coffee cup"));
  EXPECT_OK(world_writer_mesh_data(w, first, 90, SliceVector3f32{kVertices, 3},
                                   Slicei32{kIndices, 3}));
  const ImageDescriptor image{kImageTrack, ImageFormat_RawMonochromeU8, {2, 2}, 4};
  EXPECT_OK(world_writer_image(w, first, &image, Sliceu8{kImageBytes, 4}));

  VideoFrameDescriptor init = video_frame(FrameType_Init, 0, Optionu32{0, 0}, kVideoTimes[0]);
  VideoFrameDescriptor key = video_frame(FrameType_KeyFrame, 1, Optionu32{0, 0}, kVideoTimes[1]);
  VideoFrameDescriptor delta =
      video_frame(FrameType_DependsOnPrior, 2, Optionu32{1, 1}, kVideoTimes[2]);
  EXPECT_OK(world_writer_video_frame(w, kUser, &init, Sliceu8{kInitPacket, 2}));
  EXPECT_OK(world_writer_video_frame(w, kUser, &key, Sliceu8{kKeyPacket, 3}));
  EXPECT_OK(world_writer_video_frame(w, kUser, &delta, Sliceu8{kDeltaPacket, 2}));

  TrackHandle generic{};
  EXPECT_OK(world_writer_generic_descriptor(
      w, Descriptor{"custom", "value", kGenericEntity, kUser, 4, WellKnownType_F32}, &generic));
  EXPECT_OK(world_writer_generic_data(w, generic, Slicei64{kGenericTimes, 3}, kGenericValues));
  return generic;
}

// ---------------------------------------------------------------------------
// The error callback

struct CallbackCalls {
  static inline std::vector<std::pair<Error, void*>> first;
  static inline std::vector<std::pair<Error, void*>> second;
  static void to_first(Error error, void* ctx) { first.emplace_back(error, ctx); }
  static void to_second(Error error, void* ctx) { second.emplace_back(error, ctx); }
  static void reset() {
    first.clear();
    second.clear();
  }
};

// ---------------------------------------------------------------------------
// The fixture

class ReaderExports : public ::testing::Test {
 protected:
  void SetUp() override {
    CallbackCalls::reset();
    dir_ = fs::temp_directory_path() /
           ("tamsil_reader_" + std::to_string(tamsil_test::process_id()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "session.tamsil").string();
    WorldWriter* w = nullptr;
    ASSERT_EQ(world_writer_from_uri(&w, path_.c_str()), Error_Ok);
    generic_ = record_session(w);
    ASSERT_EQ(world_writer_destroy(&w), Error_Ok);
    log_.drain();
  }
  void TearDown() override {
    if (reader_ != nullptr) world_reader_destroy(&reader_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A reader over `path`, read once unless `read` is false.
  WorldReader* open(const std::string& path, bool read = true) {
    WorldConnector* connector = nullptr;
    EXPECT_EQ(world_connector_from_file(&connector, path.c_str()), Error_Ok);
    WorldReader* reader = nullptr;
    EXPECT_EQ(world_reader_from_connector(&reader, connector), Error_Ok);
    EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
    if (read && reader != nullptr) {
      EXPECT_EQ(world_reader_read_incremental(reader), Error_Ok);
    }
    return reader;
  }
  WorldReader* session(bool read = true) {
    reader_ = open(path_, read);
    return reader_;
  }

  LogCapture log_{LogLevel_Error};
  fs::path dir_;
  std::string path_;
  TrackHandle generic_{};
  WorldReader* reader_ = nullptr;
};

// ---------------------------------------------------------------------------
// Latest values

template <class T>
struct Timed {
  int64_t time;  // -1 for the exports that return records only
  T value;
};

// The entries of a result of any of the three shapes.
template <class T, class R>
std::vector<Timed<T>> entries(const R& result) {
  std::vector<Timed<T>> out;
  if constexpr (requires { result.times; }) {
    EXPECT_EQ(result.times.len, result.values.len);
    for (uint64_t i = 0; i < result.values.len; ++i) {
      out.push_back({result.times.data[i], result.values.data[i]});
    }
  } else if constexpr (requires { result.is_some; }) {
    EXPECT_LE(result.is_some, 1);
    if (result.is_some == 1) {
      out.push_back({result.t.time, result.t.value});
    } else {  // absent: every field zero
      EXPECT_EQ(result.t.time, 0);
      EXPECT_TRUE(same(result.t.value, T{}));
    }
  } else {
    for (uint64_t i = 0; i < result.len; ++i) out.push_back({-1, result.data[i]});
  }
  return out;
}

struct LatestRow {
  const char* name;
  // Checks the export's answer for `meta`: the records of `user` at step
  // `expected` of kTimes, or nothing when `expected` is -1.
  std::function<void(WorldReader*, UserInTimeRange meta, int expected)> check;
};

template <class T, class R>
LatestRow row(const char* name, R (*query)(WorldReader*, UserInTimeRange) noexcept,
              T Step::*field) {
  return {name, [=](WorldReader* reader, UserInTimeRange meta, int expected) {
            const std::vector<Timed<T>> got = entries<T>(query(reader, meta));
            if (expected < 0) {
              EXPECT_TRUE(got.empty()) << got.size() << " entries";
              return;
            }
            ASSERT_EQ(got.size(), 1u);
            if (got[0].time != -1) {
              EXPECT_EQ(got[0].time, kTimes[expected]);
            }
            EXPECT_TRUE(same(got[0].value, step(expected).*field));
          }};
}

std::vector<LatestRow> latest_rows() {
  return {
      row("frame numbers", world_reader_latest_frame_numbers_for, &Step::frame),
      row("headset camera", world_reader_latest_headset_camera_for, &Step::camera),
      row("headset views", world_reader_latest_headset_views_for, &Step::views),
      row("headset projections", world_reader_latest_headset_projections_for, &Step::projections),
      row("gaze combined", world_reader_latest_gaze_combined_for, &Step::combined),
      row("gaze binocular", world_reader_latest_gaze_binocular_for, &Step::binocular),
      row("gaze device time", world_reader_latest_gaze_device_time_for, &Step::device_time),
      row("gaze convergence", world_reader_latest_gaze_convergence_distance_for,
          &Step::convergence),
      row("gaze position guide", world_reader_latest_gaze_position_guide_for, &Step::guide),
      row("gaze pupil size", world_reader_latest_gaze_pupil_size_abs_for, &Step::pupil),
      row("gaze blink state", world_reader_latest_gaze_blink_state_for, &Step::blink),
      row("gaze entrance pupil", world_reader_latest_gaze_entrance_pupil_for, &Step::entrance),
      row("instance lifetime", world_reader_latest_instance_lifetime_for, &Step::lifetime),
      row("object poses", world_reader_latest_object_poses_for, &Step::pose),
      row("object meshes", world_reader_latest_object_meshes_for, &Step::object_mesh),
      row("collider geometries", world_reader_latest_collider_geometries_for,
          &Step::collider_shape),
      row("collider poses", world_reader_latest_collider_poses_for, &Step::collider_pose),
      row("gizmos", world_reader_latest_gizmos_3d_for, &Step::gizmo),
      row("controller buttons", world_reader_latest_controller_button_states_for, &Step::buttons),
      row("controller poses", world_reader_latest_controller_poses_for, &Step::controller),
  };
}

TEST_F(ReaderExports, EveryLatestValueExportReturnsItsOwnRecordsForEachRange) {
  const struct {
    const char* what;
    UserInTimeRange meta;
    int expected;
  } ranges[] = {
      {"whole recording", {kUser, 0, 1000}, 1},
      {"up to the first step", {kUser, 0, 15}, 0},
      {"the first time alone", {kUser, 10, 10}, 0},
      {"the last time alone", {kUser, 20, 20}, 1},
      {"from the first to the last time", {kUser, 10, 20}, 1},
      {"between the steps", {kUser, 11, 19}, -1},
      {"before the recording", {kUser, -100, 9}, -1},
      {"after the recording", {kUser, 21, 1000}, -1},
      {"reversed", {kUser, 20, 10}, -1},
      {"a user without data", {kNoDataUser, 0, 1000}, -1},
  };
  WorldReader* reader = session();
  ASSERT_NE(reader, nullptr);
  for (const LatestRow& r : latest_rows()) {
    for (const auto& range : ranges) {
      SCOPED_TRACE(std::string(r.name) + ", " + range.what);
      r.check(reader, range.meta, range.expected);
    }
  }
  EXPECT_TRUE(log_.drain().empty());
}

TEST_F(ReaderExports, AReaderThatHasNotReadAnswersEveryQueryWithNothing) {
  WorldReader* reader = session(/*read=*/false);
  ASSERT_NE(reader, nullptr);
  world_reader_set_error_callback(reader, CallbackCalls::to_first, nullptr);
  for (const LatestRow& r : latest_rows()) {
    SCOPED_TRACE(r.name);
    r.check(reader, UserInTimeRange{kUser, 0, 1000}, -1);
  }
  const UserInTimeRange all{kUser, 0, 2000};
  EXPECT_EQ(world_reader_list_users(reader).len, 0u);
  EXPECT_EQ(world_reader_tracked_data(reader, kUser).len, 0u);
  EXPECT_EQ(world_reader_latest_meshes_for(reader, all).len, 0u);
  EXPECT_EQ(world_reader_latest_entity_labels_for(reader, all).len, 0u);
  EXPECT_EQ(world_reader_image(reader, all, kImageTrack).len, 0u);
  EXPECT_EQ(world_reader_video_frames(reader, UserAtTime{kUser, 2000}, VideoTrack_RenderedGame).len,
            0u);
  EXPECT_EQ(world_reader_video_frame_single_only(reader, UserAtTime{kUser, 2000},
                                                 VideoTrack_RenderedGame)
                .is_some,
            0);
  EXPECT_TRUE(CallbackCalls::first.empty());
  EXPECT_TRUE(log_.drain().empty());
}

TEST_F(ReaderExports, ViewsAndProjectionsNeverAnswerForEachOther) {
  WorldReader* reader = session();
  const UserInTimeRange all{kViewsOnlyUser, 0, 1000};
  const TimesValuesStereoViews views = world_reader_latest_headset_views_for(reader, all);
  ASSERT_EQ(views.values.len, 1u);
  EXPECT_EQ(views.times.data[0], kViewsOnlyTime);
  EXPECT_TRUE(same(views.values.data[0], step(1).views));
  EXPECT_EQ(world_reader_latest_headset_projections_for(reader, all).values.len, 0u);
  EXPECT_EQ(world_reader_latest_headset_camera_for(reader, all).values.len, 0u);
}

// ---------------------------------------------------------------------------
// Recording structure

TEST_F(ReaderExports, UsersTrackedDataAndTrackTimes) {
  WorldReader* reader = session();
  const Sliceu64 users = world_reader_list_users(reader);
  EXPECT_EQ(std::set<uint64_t>(users.data, users.data + users.len),
            (std::set<uint64_t>{kUser, kViewsOnlyUser}));

  const SliceTrackedData tracked = world_reader_tracked_data(reader, kUser);
  EXPECT_EQ(std::vector<TrackedData>(tracked.data, tracked.data + tracked.len),
            (std::vector<TrackedData>{
                TrackedData_CameraPose, TrackedData_StereoViews, TrackedData_StereoProjections,
                TrackedData_Objects, TrackedData_Colliders, TrackedData_FrameNumber,
                TrackedData_GazeDeviceTime, TrackedData_GazeCombined, TrackedData_GazeBinocular,
                TrackedData_GazeConvergenceDistance, TrackedData_GazePositionGuide,
                TrackedData_GazePupilSize, TrackedData_GazeBlinkState,
                TrackedData_GazeEntrancePupil, TrackedData_Meshes, TrackedData_Gizmos,
                TrackedData_Images, TrackedData_ControllerPose, TrackedData_ControllerButtons,
                TrackedData_Videos}));
  const SliceTrackedData other = world_reader_tracked_data(reader, kViewsOnlyUser);
  EXPECT_EQ(std::vector<TrackedData>(other.data, other.data + other.len),
            (std::vector<TrackedData>{TrackedData_StereoViews, TrackedData_Objects}));
  EXPECT_EQ(world_reader_tracked_data(reader, kNoDataUser).len, 0u);

  const struct {
    uint64_t user;
    TrackedData kind;
    std::vector<int64_t> times;
  } cases[] = {
      {kUser, TrackedData_CameraPose, {10, 20}},
      {kUser, TrackedData_Objects, {10, 20}},
      {kUser, TrackedData_Meshes, {10, 20}},  // the object-to-mesh links
      {kUser, TrackedData_Images, {10}},
      {kUser, TrackedData_GazeBlinkState, {10, 20}},
      {kUser, TrackedData_Videos, {}},
      {kUser, static_cast<TrackedData>(99), {}},
      {kViewsOnlyUser, TrackedData_Objects, {kViewsOnlyTime}},
      {kViewsOnlyUser, TrackedData_StereoProjections, {}},
      {kNoDataUser, TrackedData_CameraPose, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "user " << c.user << ", kind " << c.kind);
    const Slicei64 times = world_reader_track_times(reader, c.user, c.kind);
    EXPECT_EQ(std::vector<int64_t>(times.data, times.data + times.len), c.times);
  }

  const RecordingInformation info = world_reader_recording_information(reader);
  EXPECT_EQ(info.first, kTimes[0]);
  EXPECT_EQ(info.last, kVideoTimes[2]);
  EXPECT_EQ(info.duration, info.last - info.first);
}

TEST_F(ReaderExports, WellKnownTracksAndTheirNames) {
  WorldReader* reader = session();
  const SliceWellKnownTypedTrack tracks = world_reader_tracked_well_knowns(reader, kUser);
  ASSERT_EQ(tracks.len, 1u);  // only the caller's F32 track names a well-known type
  EXPECT_TRUE(same(tracks.data[0].track_handle, generic_));
  EXPECT_EQ(tracks.data[0].track_type, WellKnownType_F32);
  EXPECT_EQ(world_reader_tracked_well_knowns(reader, kViewsOnlyUser).len, 0u);

  const SliceTrackedWellKnownInfo info =
      world_reader_tracked_well_knowns_info(reader, generic_, kUser);
  ASSERT_EQ(info.len, 1u);
  EXPECT_STREQ(info.data[0].cls, "custom");
  EXPECT_STREQ(info.data[0].prop, "value");
  EXPECT_EQ(info.data[0].entity, kGenericEntity);
  EXPECT_EQ(info.data[0].user, kUser);

  // Every field of the handle counts.
  TrackHandle other_id = generic_, other_size = generic_, flagged = generic_;
  other_id.id += 100;
  other_size.size_of = 8;
  flagged._unused1 = 1;
  for (const TrackHandle& handle : {other_id, other_size, flagged}) {
    EXPECT_EQ(world_reader_tracked_well_knowns_info(reader, handle, kUser).len, 0u);
  }
  EXPECT_EQ(world_reader_tracked_well_knowns_info(reader, generic_, kViewsOnlyUser).len, 0u);
}

TEST_F(ReaderExports, ATrackNameWithANulIsLeftOutReportedAndTheOthersReturned) {
  using namespace std::string_literals;
  const TrackHandle handle{4, 0, 0, 7};
  auto track = [&](std::string cls, std::string prop) {
    return tamsil_test::TrackDescription{cls,   prop,   kGenericEntity,
                                         kUser, handle, WellKnownType_F32};
  };
  std::vector<uint8_t> bytes = tamsil_test::crafted_stream_header();
  tamsil_test::append_record(bytes, tamsil_test::kDescriptorsRecord,
                             tamsil_test::descriptors_body({
                                 track("custom", "value"),
                                 track("cu\0tom"s, "value"),
                                 track("other", "va\0ue"s),
                                 track("other", "value"),
                             }));
  const std::string path = (dir_ / "names.tamsil").string();
  tamsil_test::write_file(path, bytes);
  reader_ = open(path);
  ASSERT_NE(reader_, nullptr);
  int ctx = 0;
  world_reader_set_error_callback(reader_, CallbackCalls::to_first, &ctx);
  log_.drain();

  const SliceTrackedWellKnownInfo info =
      world_reader_tracked_well_knowns_info(reader_, handle, kUser);
  ASSERT_EQ(info.len, 2u);
  EXPECT_STREQ(info.data[0].cls, "custom");
  EXPECT_STREQ(info.data[0].prop, "value");
  EXPECT_STREQ(info.data[1].cls, "other");
  EXPECT_STREQ(info.data[1].prop, "value");
  for (uint64_t i = 0; i < info.len; ++i) {
    EXPECT_EQ(info.data[i].entity, kGenericEntity);
    EXPECT_EQ(info.data[i].user, kUser);
  }
  // One report per entry left out.
  const std::vector<std::string> lines = log_.messages_at(LogLevel_Error);
  EXPECT_EQ(lines, std::vector<std::string>(2, "Encountered an error: Vorlin IDs are ASCII"));
  EXPECT_EQ(CallbackCalls::first, (std::vector<std::pair<Error, void*>>(2, {Error_Error, &ctx})));
  // The list without names has every entry.
  EXPECT_EQ(world_reader_tracked_well_knowns(reader_, kUser).len, 4u);
}

// ---------------------------------------------------------------------------
// Payloads

TEST_F(ReaderExports, LabelsMeshesAndImagesComeWithTheirBytes) {
  WorldReader* reader = session();
  const UserInTimeRange all{kUser, 0, 1000};

  const SliceEntityLabel labels = world_reader_latest_entity_labels_for(reader, all);
  ASSERT_EQ(labels.len, 1u);
  EXPECT_EQ(labels.data[0].meta.entity, 42u);
  EXPECT_EQ(labels.data[0].meta.label_len, 11u);  // with its NUL
  EXPECT_STREQ(labels.data[0].label, "coffee cup");

  const SliceMesh meshes = world_reader_latest_meshes_for(reader, all);
  ASSERT_EQ(meshes.len, 1u);
  EXPECT_EQ(meshes.data[0].mesh_id, 90u);
  ASSERT_EQ(meshes.data[0].vertices.len, 3u);
  ASSERT_EQ(meshes.data[0].indices.len, 3u);
  EXPECT_EQ(std::memcmp(meshes.data[0].vertices.data, kVertices, sizeof kVertices), 0);
  EXPECT_EQ(std::memcmp(meshes.data[0].indices.data, kIndices, sizeof kIndices), 0);

  const SliceImageData images = world_reader_image(reader, all, kImageTrack);
  ASSERT_EQ(images.len, 1u);
  EXPECT_EQ(images.data[0].descriptor.track, kImageTrack);
  EXPECT_EQ(images.data[0].descriptor.format, ImageFormat_RawMonochromeU8);
  EXPECT_EQ(images.data[0].descriptor.dimensions.width, 2u);
  EXPECT_EQ(images.data[0].descriptor.image_data_length, 4u);
  ASSERT_EQ(images.data[0].data.len, 4u);
  EXPECT_EQ(std::memcmp(images.data[0].data.data, kImageBytes, 4), 0);
  EXPECT_EQ(world_reader_image(reader, all, kImageTrack + 1).len, 0u);

  // Outside the range nothing is read.
  const UserInTimeRange later{kUser, 11, 1000};
  EXPECT_EQ(world_reader_latest_entity_labels_for(reader, later).len, 0u);
  EXPECT_EQ(world_reader_latest_meshes_for(reader, later).len, 0u);
  EXPECT_EQ(world_reader_image(reader, later, kImageTrack).len, 0u);
  EXPECT_TRUE(log_.drain().empty());
}

// ---------------------------------------------------------------------------
// Video

void expect_packet(const VideoFrame& frame, const uint8_t* bytes, size_t len) {
  ASSERT_EQ(frame.data.len, len);
  EXPECT_EQ(std::memcmp(frame.data.data, bytes, len), 0);
}

TEST_F(ReaderExports, VideoFramesTheirDescriptorsAndTheInitPacket) {
  WorldReader* reader = session();
  world_reader_set_error_callback(reader, CallbackCalls::to_first, &path_);

  const OptionVideoFrameDescriptor meta =
      world_reader_video_frames_meta(reader, UserAtTime{kUser, 1025}, VideoTrack_RenderedGame);
  ASSERT_EQ(meta.is_some, 1);
  EXPECT_EQ(meta.t.track, VideoTrack_RenderedGame);
  EXPECT_EQ(meta.t.format, VideoFormat_CommonVideoH264v1);
  EXPECT_EQ(meta.t.dimensions.width, 64u);
  EXPECT_EQ(meta.t.dimensions.height, 48u);
  EXPECT_EQ(meta.t.common_meta.frame_type, FrameType_DependsOnPrior);
  EXPECT_EQ(meta.t.common_meta.frame_id, 2u);
  EXPECT_EQ(meta.t.common_meta.depends_on.is_some, 1);
  EXPECT_EQ(meta.t.common_meta.depends_on.t, 1u);
  EXPECT_EQ(meta.t.common_meta.rendered_time, kVideoTimes[2]);

  // Before the first frame after Init: absent, frame type Init, zeros elsewhere.
  for (const UserAtTime at : {UserAtTime{kUser, 1005}, UserAtTime{kNoDataUser, 2000}}) {
    const OptionVideoFrameDescriptor none =
        world_reader_video_frames_meta(reader, at, VideoTrack_RenderedGame);
    EXPECT_EQ(none.is_some, 0);
    const VideoFrameDescriptor& d = none.t;
    EXPECT_EQ(d.common_meta.frame_type, FrameType_Init);
    EXPECT_EQ(d.track, VideoTrack_Unknown);
    EXPECT_EQ(d.format, VideoFormat_Unknown);
    EXPECT_EQ(d.dimensions.width + d.dimensions.height, 0u);
    EXPECT_EQ(d.common_meta.frame_id + d.common_meta.depends_on.t + d.common_meta.depends_on.is_some,
              0u);
    EXPECT_EQ(d.common_meta.rendered_time, 0);
  }

  const SliceVideoFrame frames =
      world_reader_video_frames(reader, UserAtTime{kUser, 1020}, VideoTrack_RenderedGame);
  ASSERT_EQ(frames.len, 2u);  // the key frame the last one depends on, then that one
  EXPECT_EQ(frames.data[0].meta.common_meta.frame_id, 1u);
  EXPECT_EQ(frames.data[0].meta.common_meta.frame_type, FrameType_KeyFrame);
  expect_packet(frames.data[0], kKeyPacket, 3);
  EXPECT_EQ(frames.data[1].meta.common_meta.frame_id, 2u);
  expect_packet(frames.data[1], kDeltaPacket, 2);
  EXPECT_EQ(
      world_reader_video_frames(reader, UserAtTime{kUser, 1015}, VideoTrack_RenderedGame).len, 1u);
  EXPECT_EQ(world_reader_video_frames(reader, UserAtTime{kUser, 1020}, VideoTrack_Unknown).len,
            0u);

  const OptionVideoFrame single =
      world_reader_video_frame_single_only(reader, UserAtTime{kUser, 1015}, VideoTrack_RenderedGame);
  ASSERT_EQ(single.is_some, 1);
  EXPECT_EQ(single.t.meta.common_meta.frame_id, 1u);
  expect_packet(single.t, kKeyPacket, 3);
  EXPECT_EQ(world_reader_video_frame_single_only(reader, UserAtTime{kUser, 1005},
                                                 VideoTrack_RenderedGame)
                .is_some,
            0);

  const OptionVideoFrame init =
      world_reader_video_frame_init_packet(reader, kUser, VideoTrack_RenderedGame);
  ASSERT_EQ(init.is_some, 1);
  EXPECT_EQ(init.t.meta.track, VideoTrack_RenderedGame);
  EXPECT_EQ(init.t.meta.format, VideoFormat_CommonVideoH264v1);
  EXPECT_EQ(init.t.meta.dimensions.height, 48u);
  expect_packet(init.t, kInitPacket, 2);
  EXPECT_TRUE(CallbackCalls::first.empty());
  EXPECT_TRUE(log_.drain().empty());

  // A user without an init track is a reported error and the default frame.
  const OptionVideoFrame missing =
      world_reader_video_frame_init_packet(reader, kViewsOnlyUser, VideoTrack_RenderedGame);
  EXPECT_EQ(missing.is_some, 0);
  EXPECT_EQ(missing.t.data.data, nullptr);
  EXPECT_EQ(missing.t.data.len, 0u);
  EXPECT_EQ(missing.t.meta.common_meta.frame_type, FrameType_Unknown);
  EXPECT_EQ(log_.messages_at(LogLevel_Error),
            (std::vector<std::string>{"Encountered an error: Must have descriptor"}));
  ASSERT_EQ(CallbackCalls::first.size(), 1u);
  EXPECT_EQ(CallbackCalls::first[0].first, Error_Error);
  EXPECT_EQ(CallbackCalls::first[0].second, &path_);
}

// ---------------------------------------------------------------------------
// Generic tracks

TEST_F(ReaderExports, GenericTracksAreFoundCountedAndCopied) {
  WorldReader* reader = session();
  TrackHandle handle{};
  ASSERT_EQ(world_reader_generic_descriptor(reader, "custom", "value", kGenericEntity, kUser,
                                            &handle),
            Error_Ok);
  EXPECT_TRUE(same(handle, generic_));

  const struct {
    int64_t first, last;
    uint32_t count;
  } counts[] = {{0, 1000, 3}, {100, 300, 3}, {150, 250, 1}, {301, 1000, 0}, {300, 100, 0}};
  for (const auto& c : counts) {
    SCOPED_TRACE(testing::Message() << "[" << c.first << ", " << c.last << "]");
    uint32_t count = 12345;
    EXPECT_EQ(world_reader_generic_count(reader, handle, c.first, c.last, &count), Error_Ok);
    EXPECT_EQ(count, c.count);
  }

  // More room than samples: the times past them become 0.
  int64_t times[5] = {-1, -1, -1, -1, -1};
  float values[5] = {};
  EXPECT_EQ(world_reader_generic_data(reader, handle, 0, 1000, SliceMuti64{times, 5}, values),
            Error_Ok);
  EXPECT_EQ(std::vector<int64_t>(times, times + 5), (std::vector<int64_t>{100, 200, 300, 0, 0}));
  EXPECT_EQ(std::vector<float>(values, values + 3),
            std::vector<float>(kGenericValues, kGenericValues + 3));
  // Less room: as many samples as fit.
  int64_t two[2] = {};
  float two_values[2] = {};
  EXPECT_EQ(world_reader_generic_data(reader, handle, 150, 1000, SliceMuti64{two, 2}, two_values),
            Error_Ok);
  EXPECT_EQ(std::vector<int64_t>(two, two + 2), (std::vector<int64_t>{200, 300}));
  EXPECT_EQ(two_values[1], kGenericValues[2]);
  // Times with a null data pointer are empty; the data is never touched.
  EXPECT_EQ(world_reader_generic_data(reader, handle, 0, 1000, SliceMuti64{nullptr, 5}, nullptr),
            Error_Ok);
  EXPECT_TRUE(log_.drain().empty());
}

TEST_F(ReaderExports, GenericTrackFailuresAreErrorsWithTheirMessages) {
  WorldReader* reader = session();
  const TrackHandle untouched{0xBEEF, 0, 0, 0xDEAD};
  const struct {
    const char* cls;
    const char* prop;
    uint64_t user;
    const char* message;
  } cases[] = {
      {nullptr, "value", kUser, "Could not read class."},
      {nullptr, nullptr, kUser, "Could not read class."},
      {"custom", nullptr, kUser, "Could not read prop."},
      {"custom", "other", kUser, "Descriptor not in recording."},
      {"custom", "value", kViewsOnlyUser, "Descriptor not in recording."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TrackHandle handle = untouched;
    EXPECT_EQ(world_reader_generic_descriptor(reader, c.cls, c.prop, kGenericEntity, c.user,
                                              &handle),
              Error_Error);
    EXPECT_TRUE(same(handle, untouched));
    EXPECT_EQ(log_.messages_at(LogLevel_Error),
              (std::vector<std::string>{std::string("Error in (world_reader_generic_descriptor): ") +
                                        c.message}));
  }

  int64_t times[2] = {};
  EXPECT_EQ(world_reader_generic_data(reader, generic_, 0, 1000, SliceMuti64{times, 2}, nullptr),
            Error_Error);
  TrackHandle wide = generic_;
  wide.size_of = 0xFFFF;
  float values[2] = {};
  EXPECT_EQ(world_reader_generic_data(reader, wide, 0, 1000, SliceMuti64{times, UINT64_MAX / 2},
                                      values),
            Error_Error);
  TrackHandle empty_elements = generic_;
  empty_elements.size_of = 0;
  EXPECT_EQ(world_reader_generic_data(reader, empty_elements, 0, 1000, SliceMuti64{times, 2},
                                      values),
            Error_Error)
      << "a handle of element size 0 is the caller's mistake, not a fault";
  EXPECT_EQ(log_.messages_at(LogLevel_Error).size(), 3u);

  TrackHandle handle{};
  uint32_t count = 0;
  EXPECT_EQ(world_reader_generic_descriptor(reader, "custom", "value", 0, kUser, nullptr),
            Error_NullPointerPassed);
  EXPECT_EQ(world_reader_generic_count(reader, generic_, 0, 1000, nullptr),
            Error_NullPointerPassed);
  EXPECT_EQ(world_reader_generic_descriptor(nullptr, "custom", "value", 0, kUser, &handle),
            Error_NullPointerPassed);
  EXPECT_EQ(world_reader_generic_count(nullptr, generic_, 0, 1000, &count),
            Error_NullPointerPassed);
  EXPECT_EQ(world_reader_generic_data(nullptr, generic_, 0, 1000, SliceMuti64{times, 2}, values),
            Error_NullPointerPassed);
  EXPECT_TRUE(log_.drain().empty());
}

// ---------------------------------------------------------------------------
// The arena

TEST_F(ReaderExports, CallsThatDoNotResetTheArenaKeepTheLastResult) {
  WorldReader* reader = session();
  const TimesValuesObjectPose poses =
      world_reader_latest_object_poses_for(reader, UserInTimeRange{kUser, 0, 1000});
  ASSERT_EQ(poses.values.len, 1u);
  (void)world_reader_recording_information(reader);
  world_reader_set_error_callback(reader, CallbackCalls::to_first, nullptr);
  world_reader_set_error_callback(reader, nullptr, nullptr);
  EXPECT_EQ(poses.times.data[0], kTimes[1]);
  EXPECT_TRUE(same(poses.values.data[0], step(1).pose));

  const SliceEntityLabel labels =
      world_reader_latest_entity_labels_for(reader, UserInTimeRange{kUser, 0, 1000});
  ASSERT_EQ(labels.len, 1u);
  (void)world_reader_recording_information(reader);
  EXPECT_STREQ(labels.data[0].label, "coffee cup");
}

// ---------------------------------------------------------------------------
// Failed payloads and the error callback

using tamsil_test::kPayloadRecord;
using tamsil_test::rewrite;
using tamsil_test::Writes;

// Four labels of two users: of kUser's, 42 loses its payload record; of user
// 3's, 43 loses its NUL. Labels 44 and 45 are intact.
constexpr uint64_t kSecond = 3;

std::vector<uint8_t> damaged_labels() {
  Writes::calls.clear();
  WorldWriter* w = nullptr;
  EXPECT_EQ(world_writer_from_callback(&w, Writes::on_data), Error_Ok);
  EXPECT_OK(world_writer_entity_label(w, UserAtTime{kUser, 10}, EntityLabelID{42, 0}, "lost"));
  EXPECT_OK(world_writer_entity_label(w, UserAtTime{kUser, 10}, EntityLabelID{44, 0}, "kept"));
  EXPECT_OK(world_writer_entity_label(w, UserAtTime{kSecond, 10}, EntityLabelID{43, 0}, "open"));
  EXPECT_OK(world_writer_entity_label(w, UserAtTime{kSecond, 10}, EntityLabelID{45, 0}, "fine"));
  EXPECT_EQ(world_writer_destroy(&w), Error_Ok);
  int payload = 0;
  const std::vector<uint8_t> bytes = rewrite([&](uint8_t kind, std::vector<uint8_t>& body) {
    if (kind != kPayloadRecord) return true;
    const int index = payload++;
    if (index == 2) body.back() = 'X';  // label 43's NUL
    return index != 0;                  // label 42's payload
  });
  EXPECT_EQ(payload, 4);
  return bytes;
}

TEST_F(ReaderExports, PayloadsThatCannotBeReadAreReportedAndTheRestReturned) {
  const std::vector<uint8_t> bytes = damaged_labels();
  const std::string path = (dir_ / "damaged.tamsil").string();
  tamsil_test::write_file(path, bytes);
  reader_ = open(path);
  ASSERT_NE(reader_, nullptr);
  log_.drain();

  auto labels_of = [&](uint64_t user) {
    const SliceEntityLabel labels =
        world_reader_latest_entity_labels_for(reader_, UserInTimeRange{user, 0, 100});
    std::vector<std::string> out;
    for (uint64_t i = 0; i < labels.len; ++i) out.emplace_back(labels.data[i].label);
    return out;
  };
  auto one_report = [&](const char* what) {
    SCOPED_TRACE(what);
    const std::vector<std::string> lines = log_.messages_at(LogLevel_Error);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Encountered an error: ", 0), 0u) << lines[0];
  };

  // Without a callback: the log line alone.
  EXPECT_EQ(labels_of(kUser), std::vector<std::string>{"kept"});
  one_report("no callback");
  EXPECT_EQ(labels_of(kSecond), std::vector<std::string>{"fine"});
  one_report("no NUL");

  int first_ctx = 0, second_ctx = 0;
  world_reader_set_error_callback(reader_, CallbackCalls::to_first, &first_ctx);
  EXPECT_EQ(labels_of(kUser), std::vector<std::string>{"kept"});
  one_report("first callback");
  EXPECT_EQ(labels_of(kSecond), std::vector<std::string>{"fine"});
  one_report("first callback, no NUL");
  EXPECT_EQ(CallbackCalls::first, (std::vector<std::pair<Error, void*>>{
                                      {Error_Error, &first_ctx}, {Error_Error, &first_ctx}}));

  // A second registration replaces the first.
  world_reader_set_error_callback(reader_, CallbackCalls::to_second, &second_ctx);
  EXPECT_EQ(labels_of(kUser), std::vector<std::string>{"kept"});
  one_report("second callback");
  EXPECT_EQ(CallbackCalls::first.size(), 2u);
  EXPECT_EQ(CallbackCalls::second,
            (std::vector<std::pair<Error, void*>>{{Error_Error, &second_ctx}}));

  // A null function empties the slot: the log line alone again.
  world_reader_set_error_callback(reader_, nullptr, &second_ctx);
  EXPECT_EQ(labels_of(kUser), std::vector<std::string>{"kept"});
  one_report("slot emptied");
  EXPECT_EQ(CallbackCalls::first.size(), 2u);
  EXPECT_EQ(CallbackCalls::second.size(), 1u);
}

// An error callback that tries every kind of call on the reader it belongs
// to, and notes what each gave.
struct Reentry {
  static inline WorldReader* reader = nullptr;
  static inline WorldView* view = nullptr;
  static inline std::vector<std::string> seen;
  static void call(Error, void*) {
    WorldReader* r = reader;
    auto note = [](const char* what, uint64_t value) {
      seen.push_back(std::string(what) + " " + std::to_string(value));
    };
    note("labels", world_reader_latest_entity_labels_for(r, UserInTimeRange{kSecond, 0, 100}).len);
    note("poses",
         world_reader_latest_object_poses_for(r, UserInTimeRange{kUser, 0, 100}).values.len);
    note("users", world_reader_list_users(r).len);
    note("read", world_reader_read_incremental(r));
    uint32_t count = 0;
    note("count", world_reader_generic_count(r, TrackHandle{4, 0, 0, 1}, 0, 100, &count));
    note("scrub", world_view_scrub_to(view, r, 10));
    note("destroy", world_reader_destroy(&r));
    note("still there", r == reader);
    note("information", world_reader_recording_information(r).first);
  }
};

TEST_F(ReaderExports, TheErrorCallbackCannotUseOrFreeItsReader) {
  const std::string path = (dir_ / "labels.tamsil").string();
  tamsil_test::write_file(path, damaged_labels());
  reader_ = open(path);
  ASSERT_NE(reader_, nullptr);
  WorldView* view = nullptr;
  ASSERT_EQ(world_view_for_user(&view, 99), Error_Ok);  // a user without labels
  Reentry::reader = reader_;
  Reentry::view = view;
  Reentry::seen.clear();
  world_reader_set_error_callback(reader_, Reentry::call, nullptr);
  log_.drain();

  const SliceEntityLabel labels =
      world_reader_latest_entity_labels_for(reader_, UserInTimeRange{kUser, 0, 100});
  // The interrupted query's results are whole.
  ASSERT_EQ(labels.len, 1u);
  EXPECT_EQ(labels.data[0].meta.entity, 44u);
  EXPECT_STREQ(labels.data[0].label, "kept");
  // Every call but the information query was refused, and nothing was freed.
  EXPECT_EQ(Reentry::seen,
            (std::vector<std::string>{"labels 0", "poses 0", "users 0", "read 3", "count 3",
                                      "scrub 3", "destroy 3", "still there 1", "information 10"}));
  const std::vector<std::string> lines = log_.messages_at(LogLevel_Error);
  ASSERT_EQ(lines.size(), 8u);  // the report, then one line per refused call
  const std::string refused =
      "The reader was called from its own error callback; it takes no call until the callback "
      "returns";
  EXPECT_EQ(lines[1], "Error in (world_reader_latest_entity_labels_for): " + refused);
  EXPECT_EQ(lines[7], "Error in (world_reader_destroy): " + refused);

  // Once the callback has returned, the reader answers again.
  world_reader_set_error_callback(reader_, nullptr, nullptr);
  const SliceEntityLabel others =
      world_reader_latest_entity_labels_for(reader_, UserInTimeRange{kSecond, 0, 100});
  ASSERT_EQ(others.len, 1u);
  EXPECT_STREQ(others.data[0].label, "fine");
  EXPECT_EQ(world_view_scrub_to(view, reader_, 10), Error_Ok);
  EXPECT_EQ(world_view_destroy(&view), Error_Ok);
}

TEST_F(ReaderExports, ADamagedRecordIsSkippedReportedOnceAndTheRestRead) {
  Writes::calls.clear();
  WorldWriter* w = nullptr;
  ASSERT_EQ(world_writer_from_callback(&w, Writes::on_data), Error_Ok);
  for (int i = 0; i < 2; ++i) {
    const Step s = step(i);
    const UserAtTime at{kUser, kTimes[i]};
    EXPECT_OK(world_writer_frame_number(w, at, &s.frame));
    EXPECT_OK(world_writer_headset_camera(w, at, &s.camera));
  }
  ASSERT_EQ(world_writer_destroy(&w), Error_Ok);
  // The frame numbers' array record (4-byte elements) claims a third sample.
  int damaged = 0;
  const std::vector<uint8_t> bytes = rewrite([&](uint8_t kind, std::vector<uint8_t>& body) {
    if (kind == 1 && body[0] == 4 && body[1] == 0) {
      body[8] += 1;
      ++damaged;
    }
    return true;
  });
  ASSERT_EQ(damaged, 1);
  const std::string path = (dir_ / "damaged.tamsil").string();
  tamsil_test::write_file(path, bytes);
  reader_ = open(path, false);
  ASSERT_NE(reader_, nullptr);
  int ctx = 0;
  world_reader_set_error_callback(reader_, CallbackCalls::to_first, &ctx);
  log_.drain();

  EXPECT_EQ(world_reader_read_incremental(reader_), Error_Error);
  EXPECT_EQ(CallbackCalls::first, (std::vector<std::pair<Error, void*>>{{Error_Error, &ctx}}));
  const std::vector<std::string> lines = log_.messages_at(LogLevel_Error);
  ASSERT_EQ(lines.size(), 2u);  // the report, then the frame's line
  EXPECT_EQ(lines[0].rfind("Encountered an error: Skipped the damaged record at offset ", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find("Recording corrupt"), std::string::npos) << lines[0];
  // The record behind it was read.
  const UserInTimeRange all{kUser, 0, 1000};
  EXPECT_EQ(world_reader_latest_frame_numbers_for(reader_, all).values.len, 0u);
  const TimesValuesCameraPose camera = world_reader_latest_headset_camera_for(reader_, all);
  ASSERT_EQ(camera.values.len, 1u);
  EXPECT_EQ(camera.times.data[0], kTimes[1]);
  // It is not reported again.
  EXPECT_EQ(world_reader_read_incremental(reader_), Error_Ok);
  EXPECT_EQ(CallbackCalls::first.size(), 1u);
}

// ---------------------------------------------------------------------------
// Handles

template <class Handle>
Handle* not_null() {
  return reinterpret_cast<Handle*>(uintptr_t{0x10});
}

TEST_F(ReaderExports, AConnectorGivesItsRecordingToOneReader) {
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_file(&connector, path_.c_str()), Error_Ok);
  // Refused calls leave the connector its recording.
  WorldReader* refused = not_null<WorldReader>();
  EXPECT_EQ(world_reader_from_connector(&refused, nullptr), Error_NullPointerPassed);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(world_reader_from_connector(nullptr, connector), Error_NullPointerPassed);

  ASSERT_EQ(world_reader_from_connector(&reader_, connector), Error_Ok);
  ASSERT_NE(reader_, nullptr);
  WorldReader* second = not_null<WorldReader>();
  EXPECT_EQ(world_reader_from_connector(&second, connector), Error_Error);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(log_.messages_at(LogLevel_Error),
            (std::vector<std::string>{
                "Error in (world_reader_from_connector): No recording available."}));
  EXPECT_EQ(world_connector_check_compatible(connector), Error_Error);
  EXPECT_EQ(log_.messages_at(LogLevel_Error),
            (std::vector<std::string>{
                "Error in (world_connector_check_compatible): No recording contained"}));
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);

  // The reader outlives the connector.
  EXPECT_EQ(world_reader_read_incremental(reader_), Error_Ok);
  EXPECT_EQ(world_reader_list_users(reader_).len, 2u);
}

TEST_F(ReaderExports, DestroyTwiceGivesOkThenNullPointerPassedWithoutALogLine) {
  WorldReader* reader = open(path_);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(world_reader_destroy(&reader), Error_Ok);
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(world_reader_destroy(&reader), Error_NullPointerPassed);
  EXPECT_EQ(world_reader_destroy(nullptr), Error_NullPointerPassed);
  EXPECT_TRUE(log_.drain().empty());
}

TEST_F(ReaderExports, NullReadersGiveNullPointerPassedOrEmptyResults) {
  const UserInTimeRange all{kUser, 0, 1000};
  const UserAtTime at{kUser, 1020};
  EXPECT_EQ(world_reader_read_incremental(nullptr), Error_NullPointerPassed);
  world_reader_set_error_callback(nullptr, CallbackCalls::to_first, nullptr);
  for (const LatestRow& r : latest_rows()) {
    SCOPED_TRACE(r.name);
    r.check(nullptr, all, -1);
  }
  EXPECT_EQ(world_reader_tracked_data(nullptr, kUser).len, 0u);
  EXPECT_EQ(world_reader_tracked_well_knowns(nullptr, kUser).len, 0u);
  EXPECT_EQ(world_reader_tracked_well_knowns_info(nullptr, generic_, kUser).len, 0u);
  EXPECT_EQ(world_reader_list_users(nullptr).len, 0u);
  EXPECT_EQ(world_reader_latest_meshes_for(nullptr, all).len, 0u);
  EXPECT_EQ(world_reader_latest_entity_labels_for(nullptr, all).len, 0u);
  EXPECT_EQ(world_reader_image(nullptr, all, kImageTrack).len, 0u);
  EXPECT_EQ(world_reader_track_times(nullptr, kUser, TrackedData_CameraPose).len, 0u);
  EXPECT_EQ(world_reader_video_frames(nullptr, at, VideoTrack_RenderedGame).len, 0u);
  EXPECT_EQ(world_reader_video_frame_single_only(nullptr, at, VideoTrack_RenderedGame).is_some, 0);
  EXPECT_EQ(world_reader_video_frame_init_packet(nullptr, kUser, VideoTrack_RenderedGame).is_some,
            0);
  const OptionVideoFrameDescriptor meta =
      world_reader_video_frames_meta(nullptr, at, VideoTrack_RenderedGame);
  EXPECT_EQ(meta.is_some, 0);
  EXPECT_EQ(meta.t.common_meta.frame_type, FrameType_Init);
  const RecordingInformation info = world_reader_recording_information(nullptr);
  EXPECT_EQ(info.duration, 0);
  EXPECT_EQ(info.first, 0);
  EXPECT_EQ(info.last, 0);
  EXPECT_TRUE(CallbackCalls::first.empty());
  EXPECT_TRUE(log_.drain().empty());
}

// ---------------------------------------------------------------------------
// Network

// A port on 127.0.0.1 that was free a moment ago.
TEST_F(ReaderExports, ASocketWritersSamplesReachANetworkReader) {
  const std::string uri = tamsil_test::free_loopback_uri();
  WorldWriter* writer = nullptr;
  ASSERT_EQ(world_writer_from_uri(&writer, uri.c_str()), Error_Ok);
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_network(&connector, uri.c_str(), nullptr), Error_Ok);
  ASSERT_EQ(world_reader_from_connector(&reader_, connector), Error_Ok);
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);

  const Step s = step(0);
  ASSERT_EQ(world_writer_headset_camera(writer, UserAtTime{kUser, 10}, &s.camera), Error_Ok);
  ASSERT_EQ(world_writer_gaze_combined(writer, UserAtTime{kUser, 10}, &s.combined), Error_Ok);
  // The writer's socket acts on its writes and flushes; the reader takes what
  // has arrived on each pass. At most 2 s.
  OptionTimeValueCombinedGaze gaze{};
  for (int i = 0; i < 200 && gaze.is_some == 0; ++i) {
    ASSERT_EQ(world_writer_handle_io(writer), Error_Ok);
    ASSERT_EQ(world_reader_read_incremental(reader_), Error_Ok);
    gaze = world_reader_latest_gaze_combined_for(reader_, UserInTimeRange{kUser, 0, 100});
    if (gaze.is_some == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(gaze.is_some, 1);
  EXPECT_EQ(gaze.t.time, 10);
  EXPECT_TRUE(same(gaze.t.value, s.combined));
  const TimesValuesCameraPose camera =
      world_reader_latest_headset_camera_for(reader_, UserInTimeRange{kUser, 0, 100});
  ASSERT_EQ(camera.values.len, 1u);
  EXPECT_TRUE(same(camera.values.data[0], s.camera));
  EXPECT_EQ(world_reader_destroy(&reader_), Error_Ok);
  EXPECT_EQ(world_writer_destroy(&writer), Error_Ok);
}

}  // namespace
