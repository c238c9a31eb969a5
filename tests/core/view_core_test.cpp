// The world view over recorded sessions: what a scrub shows, the gaze in
// head and world coordinates, the collider join, and the looked-at test.
#include "core/view_core.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/record_test_util.hpp"
#include "core/support/session.hpp"
#include "core/support/sink_log.hpp"
#include "core/writer_core.hpp"
#include "stream/entity_user.hpp"
#include "stream/format/format_id.hpp"

namespace tamsil {
namespace {

using testing::logged_sink;
using testing::record_session;
using testing::SinkLog;
using testing::zeroed;

Matrix4f32 identity() {
  Matrix4f32 m = zeroed<Matrix4f32>();
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

Matrix4f32 translation(float x, float y, float z) {
  Matrix4f32 m = identity();
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

Rayf32 ray(Point3f32 origin, Vector3f32 direction) { return Rayf32{origin, direction}; }

BinocularGaze gaze(Rayf32 left, Rayf32 right) { return BinocularGaze{left, right}; }

CameraPose camera(const Matrix4f32& m) { return CameraPose{m}; }

ColliderPose collider_pose(uint64_t id, const Matrix4f32& m) {
  ColliderPose pose = zeroed<ColliderPose>();
  pose.collider_id = id;
  pose.frame_transform.local_to_world_matrix = m;
  return pose;
}

ColliderShape collider_shape(uint64_t id, uint32_t type, Point3f32 centre, Point3f32 size) {
  ColliderShape shape = zeroed<ColliderShape>();
  shape.collider_id = id;
  shape.object_id = 100 + id;
  shape.collider_type = ColliderType_Physical;
  shape.shape.shape_type = static_cast<ShapeType>(type);
  shape.shape.points[0] = centre;
  shape.shape.points[1] = size;
  return shape;
}

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

template <class T>
std::vector<T> sorted(const ArenaVector<T>& v) {
  std::vector<T> out(v.begin(), v.end());
  std::sort(out.begin(), out.end());
  return out;
}

void expect_ray(const Rayf32& actual, const Rayf32& expected) {
  EXPECT_EQ(actual.origin.x, expected.origin.x);
  EXPECT_EQ(actual.origin.y, expected.origin.y);
  EXPECT_EQ(actual.origin.z, expected.origin.z);
  EXPECT_EQ(actual.direction.x, expected.direction.x);
  EXPECT_EQ(actual.direction.y, expected.direction.y);
  EXPECT_EQ(actual.direction.z, expected.direction.z);
}

class ViewCoreTest : public ::testing::Test {
 protected:
  void read(const std::function<void(WorldRecorder&)>& body) {
    reader_ = std::make_unique<ReaderCore>(testing::replay_of(record_session(body)));
    ASSERT_TRUE(reader_->read_incremental().ok());
  }
  void scrub(int64_t time) { view_.scrub_to(arena_, *reader_, time, {}); }

  std::unique_ptr<ReaderCore> reader_;
  ViewCore view_{1};
  ResultArena arena_{1 << 16};
};

TEST_F(ViewCoreTest, ShowsTheLatestSamplesUpToTheMoment) {
  read([](WorldRecorder& r) {
    for (int64_t t : {-5, 10, 20}) {
      const float v = static_cast<float>(t);
      EXPECT_TRUE(r.record({1, t}, PupilSizeAbsolute{v, -v}).ok());
      EXPECT_TRUE(r.record({1, t}, ConvergenceDistance{v}).ok());
      EXPECT_TRUE(r.record({1, t}, FrameNumber{static_cast<uint32_t>(t + 100)}).ok());
      EXPECT_TRUE(r.record({1, t}, EntrancePupilData{{v, 0, 0}, {0, v, 0}}).ok());
    }
    EXPECT_TRUE(r.record({2, 15}, ConvergenceDistance{99.0f}).ok());  // another user
    EXPECT_TRUE(r.entity_label({1, 10}, 7, bytes_of(std::string_view("lamp\0", 5))).ok());
  });
  struct Case {
    int64_t time;
    float value;  // -1000: nothing shown
  };
  const Case cases[] = {{-6, -1000}, {-5, -5}, {9, -5}, {10, 10}, {19, 10}, {20, 20}, {500, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    scrub(c.time);
    arena_.reset();
    if (c.value == -1000) {
      EXPECT_FALSE(view_.pupil_size().has_value());
      EXPECT_FALSE(view_.convergence_distance().has_value());
      EXPECT_FALSE(view_.frame_number().has_value());
      EXPECT_FALSE(view_.entrance_pupil().has_value());
      EXPECT_FALSE(view_.gaze_binocular(CoordinateSystem_Head).has_value());
      EXPECT_TRUE(view_.entity_labels().empty());
      continue;
    }
    EXPECT_EQ(view_.pupil_size()->left_mm, c.value);
    EXPECT_EQ(view_.pupil_size()->right_mm, -c.value);
    EXPECT_EQ(view_.convergence_distance()->distance_m, c.value);
    EXPECT_EQ(view_.frame_number(), static_cast<uint32_t>(c.value + 100));
    EXPECT_EQ(view_.entrance_pupil()->right.y, c.value);
    // The label recorded at 10 shows from 10 on, and a later scrub before it drops it.
    ASSERT_EQ(view_.entity_labels().size(), c.time >= 10 ? 1u : 0u);
    if (c.time >= 10) {
      const ViewLabel& label = view_.entity_labels()[0];
      EXPECT_EQ(label.entity, 7u);
      EXPECT_EQ(label.label_len, 5u);
      EXPECT_EQ(std::string(label.label.begin(), label.label.end()), std::string("lamp\0", 5));
    }
  }
}

TEST_F(ViewCoreTest, GazeInHeadAndWorldCoordinates) {
  const BinocularGaze recorded = gaze(ray({1, 1, 1}, {0, 0, 1}), ray({-1, 2, 3}, {0.5f, 0, 2}));
  read([&](WorldRecorder& r) {
    EXPECT_TRUE(r.record({1, 10}, recorded).ok());
    EXPECT_TRUE(r.record({1, 20}, camera(identity())).ok());
    EXPECT_TRUE(r.record({1, 30}, camera(translation(1, 2, 3))).ok());
  });

  scrub(15);  // gaze, no camera yet
  ASSERT_TRUE(view_.gaze_binocular(CoordinateSystem_Head).has_value());
  expect_ray(view_.gaze_binocular(CoordinateSystem_Head)->right, recorded.right);
  EXPECT_FALSE(view_.gaze_binocular(CoordinateSystem_World).has_value());
  EXPECT_FALSE(view_.gaze_binocular(7).has_value());  // any value but Head is World

  scrub(25);  // identity camera: world equals head
  const auto world = view_.gaze_binocular(CoordinateSystem_World);
  ASSERT_TRUE(world.has_value());
  expect_ray(world->left, recorded.left);
  expect_ray(world->right, recorded.right);

  scrub(30);  // translated camera: origins move, directions stay
  const auto moved = view_.gaze_binocular(CoordinateSystem_World);
  ASSERT_TRUE(moved.has_value());
  expect_ray(moved->left, ray({2, 3, 4}, {0, 0, 1}));
  expect_ray(moved->right, ray({0, 4, 6}, {0.5f, 0, 2}));
}

TEST_F(ViewCoreTest, CollidersNeedAPoseAndAShapeUpToTheMoment) {
  read([](WorldRecorder& r) {
    EXPECT_TRUE(r.record({1, 10}, collider_pose(1, identity())).ok());
    EXPECT_TRUE(r.record({1, 10}, collider_shape(1, ShapeType_AABB, {0, 0, 0}, {2, 2, 2})).ok());
    EXPECT_TRUE(r.record({1, 10}, collider_pose(2, translation(5, 0, 0))).ok());  // no shape
    EXPECT_TRUE(r.record({1, 10}, collider_shape(3, ShapeType_Sphere, {0, 0, 0}, {1, 0, 0})).ok());
    EXPECT_TRUE(r.record({1, 20}, collider_pose(3, translation(0, 5, 0))).ok());  // later pose
  });
  scrub(15);
  auto poses = view_.collider_poses(arena_);
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(poses[0].collider_id, 1u);

  scrub(20);
  std::vector<uint64_t> ids;
  for (const ColliderPose& pose : view_.collider_poses(arena_)) ids.push_back(pose.collider_id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<uint64_t>{1, 3}));

  scrub(5);
  EXPECT_TRUE(view_.collider_poses(arena_).empty());
}

// The view rebuilds its collider map for every scrub; the results come in the
// order of a map that is cleared and filled again, scrub after scrub, with the
// colliders that have a shape, in the pose query's order. Scrubs that grow,
// shrink and repeat the scene, some poses without a shape.
TEST_F(ViewCoreTest, ColliderOrderIsThatOfAMapClearedBetweenScrubs) {
  const std::vector<std::pair<int64_t, uint64_t>> waves = {{10, 40}, {20, 700}, {30, 5000}};
  read([&](WorldRecorder& r) {
    uint64_t first = 0;
    for (const auto& [time, end] : waves) {
      for (uint64_t id = first; id < end; ++id) {
        EXPECT_TRUE(r.record({1, time}, collider_pose(id, translation(1, 0, 0))).ok());
        if (id % 7 == 3) continue;
        EXPECT_TRUE(r.record({1, time}, collider_shape(id, ShapeType_AABB, {}, {1, 1, 1})).ok());
      }
      first = end;
    }
  });
  std::unordered_map<uint64_t, size_t, UserIdHash> reference;
  for (int64_t time : {30, 10, 20, 20, 5, 30, 10, 30}) {
    SCOPED_TRACE(time);
    arena_.reset();
    const TimeRange range{std::numeric_limits<int64_t>::min(), time};
    const auto poses = query_latest_per_track(reader_->cache<ColliderPose>(), arena_, range, 1);
    const auto shapes = query_latest_per_track(reader_->cache<ColliderShape>(), arena_, range, 1);
    std::unordered_set<uint64_t> shaped;
    for (size_t i = 0; i < shapes.size(); ++i) shaped.insert(shapes.records[i].collider_id);
    reference.clear();
    for (size_t i = 0; i < poses.size(); ++i) {
      const uint64_t id = poses.records[i].collider_id;
      if (shaped.contains(id)) reference.try_emplace(id, reference.size());
    }
    std::vector<uint64_t> expected;
    for (const auto& [id, at] : reference) expected.push_back(id);

    scrub(time);
    std::vector<uint64_t> ids;
    for (const ColliderPose& pose : view_.collider_poses(arena_)) ids.push_back(pose.collider_id);
    EXPECT_EQ(ids, expected);
  }
}

// Tracks of another writer may file shapes under an entity that is not their
// collider id, so two entries of the shape query can carry the same id: the
// pose takes the first of them in the query's order. Collider 7 has a box
// (under entity 5) and a sphere (under entity 6); the gaze passes beside the
// box and through the sphere, so the looked-at test tells which was taken.
TEST_F(ViewCoreTest, APoseTakesTheFirstShapeOfItsColliderId) {
  SinkLog log;
  {
    std::unique_ptr<WriterCore> core =
        WriterCore::create(logged_sink(log), storage_profile(), dialect_word()).value();
    const auto push = [&](std::string_view cls, std::string_view prop, uint64_t entity,
                          const auto& record) {
      const uint16_t slot_size = channel_of<std::decay_t<decltype(record)>>().slot;
      const TrackHandle track =
          core->register_track(
                  DescriptorSpec{cls, prop, entity, 1, WellKnownType_Unknown, slot_size})
              .value();
      std::vector<uint8_t> slot(slot_size);
      ASSERT_TRUE(encode_record(record, slot).ok());
      ASSERT_TRUE(core->push_sample(track, 10, slot).ok());
    };
    push("collider", "geometry", 5, collider_shape(7, ShapeType_AABB, {0, 0, 0}, {1, 1, 1}));
    push("collider", "geometry", 6, collider_shape(7, ShapeType_Sphere, {0, 0, 0}, {1, 0, 0}));
    push("collider", "pose", 7, collider_pose(7, identity()));
    push("camera", "pose", 0, camera(identity()));
    const Rayf32 beside_the_box = ray({0.8f, 0, -5}, {0, 0, 1});
    push("gaze", "binocular", 0, gaze(beside_the_box, beside_the_box));
    ASSERT_TRUE(core->close().ok());
  }
  reader_ = std::make_unique<ReaderCore>(testing::replay_of(log.bytes));
  ASSERT_TRUE(reader_->read_incremental().ok());
  const auto shapes =
      query_latest_per_track(reader_->cache<ColliderShape>(), arena_, TimeRange{0, 20}, 1);
  ASSERT_EQ(shapes.size(), 2u);
  const bool sphere_first = shapes.records[0].shape.shape_type == ShapeType_Sphere;

  scrub(20);
  ASSERT_EQ(view_.collider_poses(arena_).size(), 1u);
  const auto looked = view_.looked_at(arena_, LookedAtWith_EitherEye);
  EXPECT_EQ(looked.size(), sphere_first ? 1u : 0u);
}

TEST_F(ViewCoreTest, LookedAtByEachEye) {
  // Collider 1: a box of extent 2 at the origin; 2: a unit sphere at (0, 0, 10)
  // seen through a translation; 3: a box with a singular transform; 4: a
  // triangle. The left eye looks at both 1 and 2, the right eye past them.
  read([](WorldRecorder& r) {
    EXPECT_TRUE(r.record({1, 0}, camera(identity())).ok());
    EXPECT_TRUE(
        r.record({1, 0}, gaze(ray({0, 0, -5}, {0, 0, 1}), ray({5, 0, -5}, {0, 0, 1}))).ok());
    EXPECT_TRUE(r.record({1, 0}, collider_pose(1, identity())).ok());
    EXPECT_TRUE(r.record({1, 0}, collider_shape(1, ShapeType_AABB, {0, 0, 0}, {2, 2, 2})).ok());
    EXPECT_TRUE(r.record({1, 0}, collider_pose(2, translation(0, 0, 10))).ok());
    EXPECT_TRUE(r.record({1, 0}, collider_shape(2, ShapeType_Sphere, {0, 0, 0}, {1, 7, 7})).ok());
    Matrix4f32 flat = identity();
    flat.m[10] = 0.0f;  // scaled by zero along z
    EXPECT_TRUE(r.record({1, 0}, collider_pose(3, flat)).ok());
    EXPECT_TRUE(r.record({1, 0}, collider_shape(3, ShapeType_AABB, {0, 0, 0}, {9, 9, 9})).ok());
    EXPECT_TRUE(r.record({1, 0}, collider_pose(4, identity())).ok());
    EXPECT_TRUE(r.record({1, 0}, collider_shape(4, ShapeType_Triangle, {0, 0, 0}, {9, 9, 9})).ok());
    // Collider 5, wide enough for both eyes.
    EXPECT_TRUE(r.record({1, 0}, collider_pose(5, translation(2.5f, 0, 20))).ok());
    EXPECT_TRUE(r.record({1, 0}, collider_shape(5, ShapeType_AABB, {0, 0, 0}, {8, 1, 1})).ok());
  });
  scrub(0);
  struct Case {
    uint32_t with;
    std::vector<uint64_t> ids;
  };
  const Case cases[] = {
      {LookedAtWith_LeftEye, {1, 2, 5}},
      {LookedAtWith_RightEye, {5}},
      {LookedAtWith_EitherEye, {1, 2, 5}},
      {LookedAtWith_BothEyes, {5}},
      {9, {5}},  // above BothEyes: decided as BothEyes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.with);
    arena_.reset();
    const auto ids = view_.looked_at(arena_, c.with);
    EXPECT_LE(ids.size(), ids.capacity());
    EXPECT_EQ(sorted(ids), c.ids);
  }
}

TEST_F(ViewCoreTest, NoWorldGazeLooksAtNothing) {
  read([](WorldRecorder& r) {
    EXPECT_TRUE(
        r.record({1, 0}, gaze(ray({0, 0, -5}, {0, 0, 1}), ray({0, 0, -5}, {0, 0, 1}))).ok());
    EXPECT_TRUE(r.record({1, 0}, collider_pose(1, identity())).ok());
    EXPECT_TRUE(r.record({1, 0}, collider_shape(1, ShapeType_AABB, {0, 0, 0}, {2, 2, 2})).ok());
  });
  scrub(0);
  EXPECT_EQ(view_.collider_poses(arena_).size(), 1u);
  for (uint32_t with = 0; with <= 3; ++with) EXPECT_TRUE(view_.looked_at(arena_, with).empty());
  // A view of a user without samples.
  ViewCore other(2);
  other.scrub_to(arena_, *reader_, 0, {});
  EXPECT_TRUE(other.collider_poses(arena_).empty());
  EXPECT_FALSE(other.gaze_binocular(CoordinateSystem_Head).has_value());
}

}  // namespace
}  // namespace tamsil
