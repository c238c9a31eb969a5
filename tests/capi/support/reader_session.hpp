// The session that the tests of the reader's exports record through the
// writer's exports and read back: every record kind of one user at two
// times, a second user with views and a pose only, a label, a mesh, an
// image, a video track and a track of the caller's; and the fixture that
// records it into a file of its own and opens readers over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "capi/support/log_capture.hpp"
#include "support/os_support.hpp"
#include "tamsil.h"

namespace tamsil_test {

namespace fs = std::filesystem;

constexpr uint64_t kUser = 1;
constexpr uint64_t kViewsOnlyUser = 2;  // records head views and an object pose only
constexpr uint64_t kNoDataUser = 3;
constexpr int64_t kTimes[2] = {10, 20};
constexpr int64_t kViewsOnlyTime = 15;

// ---------------------------------------------------------------------------
// Record values

// Comparison of records field by field (their padding is not part of them).
template <class T>
inline bool same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
inline bool same(const InstanceLifetime& a, const InstanceLifetime& b) {
  return a.instance_id == b.instance_id && a.enabled == b.enabled;
}
inline bool same(const ColliderShape& a, const ColliderShape& b) {
  return a.collider_id == b.collider_id && a.object_id == b.object_id &&
         a.collider_type == b.collider_type && same(a.shape, b.shape);
}
inline bool same(const Gizmo3D& a, const Gizmo3D& b) {
  return a.gizmo_id == b.gizmo_id && same(a.simple_geometry, b.simple_geometry) &&
         same(a.frame_transform, b.frame_transform) && same(a.color, b.color);
}
inline bool same(const ControllerButtonState& a, const ControllerButtonState& b) {
  return a.device == b.device && std::memcmp(&a.primary_button, &b.primary_button, 11) == 0;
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

Step step(int i);

// A frame of the VideoTrack_RenderedGame track, H.264 at 64 x 48.
VideoFrameDescriptor video_frame(FrameType type, uint32_t id, Optionu32 depends_on, int64_t time);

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

// Records the whole session through `w` and returns the generic track's
// handle.
TrackHandle record_session(WorldWriter* w);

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

}  // namespace tamsil_test
