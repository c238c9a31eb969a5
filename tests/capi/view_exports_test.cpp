// The world-view exports through the shared library: a session recorded with
// the writer exports into a file, read by a reader, shown by a view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "capi/support/log_capture.hpp"
#include "capi/support/recorded_writes.hpp"
#include "support/os_support.hpp"
#include "tamsil.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kUser = 7;
constexpr uint64_t kOtherUser = 8;

// The camera sits at x = 10; the eyes look along +z from its origin.
constexpr float kCameraX = 10.0f;

UserAtTime at(int64_t time, uint64_t user = kUser) { return UserAtTime{user, time}; }

Rayf32 ray(float x, float y, float z, float dx, float dy, float dz) {
  return Rayf32{Point3f32{x, y, z}, Vector3f32{dx, dy, dz}};
}

// For a box the first point is the centre and the second the extent. The object id is kept apart
// from the collider id (collider 1 belongs to object 101), so mixing up the two shows.
ColliderShape box(uint64_t id, Point3f32 centre, Point3f32 extent) {
  ColliderShape shape{};
  shape.collider_id = id;
  shape.object_id = 100 + id;
  shape.collider_type = ColliderType_Physical;
  shape.shape.shape_type = ShapeType_AABB;
  shape.shape.points[0] = centre;
  shape.shape.points[1] = extent;
  return shape;
}

// A sphere carries its radius in x of the second point; y and z stay zero.
ColliderShape sphere(uint64_t id, Point3f32 centre, float radius) {
  ColliderShape shape{};
  shape.collider_id = id;
  shape.object_id = 100 + id;
  shape.collider_type = ColliderType_Trigger;
  shape.shape.shape_type = ShapeType_Sphere;
  shape.shape.points[0] = centre;
  shape.shape.points[1] = Point3f32{radius, 0, 0};
  return shape;
}

ColliderPose pose(uint64_t id, Matrix4f32 transform) {
  return ColliderPose{id, EntityFrameTransform{transform}};
}

// Colliders in world space (identity poses) in front of the camera:
// 1 is hit by both eyes, 3 by the right eye only, 2 by none, and 4 has a
// transform without an inverse.
const std::vector<ColliderShape> kShapes = {
    box(1, {kCameraX, 0, 5}, {2, 2, 2}),
    sphere(2, {kCameraX + 20, 0, 5}, 1),
    box(3, {kCameraX + 0.1f, 0, 20}, {0.05f, 0.05f, 0.05f}),
    box(4, {kCameraX, 0, 40}, {2, 2, 2}),
};

// Gives each test a recorded session, a reader that has read it and a view of kUser that has not
// been scrubbed. A test must scrub before the getters have anything to show.
class ViewExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directories apart when several tests or runs go on
    // at once.
    dir_ = fs::temp_directory_path() /
           ("tamsil_view_" + std::to_string(tamsil_test::process_id()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "session.tamsil").string();
    record_session();
    reader_ = open_reader();
    ASSERT_EQ(world_view_for_user(&view_, kUser), Error_Ok);
  }

  // Runs after a failed SetUp too, and after tests that destroyed a handle themselves, hence the
  // null checks. The error_code overload keeps a failed removal from throwing.
  void TearDown() override {
    if (view_ != nullptr) world_view_destroy(&view_);
    if (reader_ != nullptr) world_reader_destroy(&reader_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Spreads the values over time so that each moment has its own picture: nearly everything at
  // 100, a second gaze and frame number at 200, a second label at 300. The tests' expected values
  // come from these times, so a record moved or added here changes them.
  void record_session() {
    WorldWriter* writer = nullptr;
    ASSERT_EQ(world_writer_from_uri(&writer, path_.c_str()), Error_Ok);
    // The only camera pose of the session. It is a pure translation, so world rays differ from
    // head rays by 10 in x of the origin and by nothing in direction.
    const CameraPose camera{matrix4_from_translation(kCameraX, 0, 0)};
    ASSERT_EQ(world_writer_headset_camera(writer, at(100), &camera), Error_Ok);
    const BinocularGaze first{ray(0, 0, 0, 0, 0, 1), ray(0.1f, 0, 0, 0, 0, 1)};
    // Differs from the first gaze in the y of both origins only, so y alone tells which of the two
    // a view shows.
    const BinocularGaze second{ray(0, 1, 0, 0, 0, 1), ray(0.1f, 1, 0, 0, 0, 1)};
    ASSERT_EQ(world_writer_gaze_binocular(writer, at(100), &first), Error_Ok);
    ASSERT_EQ(world_writer_gaze_binocular(writer, at(200), &second), Error_Ok);
    const PupilSizeAbsolute pupils{3.0f, 3.5f};
    ASSERT_EQ(world_writer_gaze_pupil_size_absolute(writer, at(100), &pupils), Error_Ok);
    const ConvergenceDistance distance{2.5f};
    ASSERT_EQ(world_writer_gaze_convergence_distance(writer, at(100), &distance), Error_Ok);
    const EntrancePupilData entrance{{1, 2, 3}, {4, 5, 6}};
    ASSERT_EQ(world_writer_gaze_entrance_pupil(writer, at(100), &entrance), Error_Ok);
    for (const auto& [time, number] : {std::pair<int64_t, uint32_t>{100, 5}, {200, 6}}) {
      ASSERT_EQ(world_writer_frame_number(writer, at(time), &number), Error_Ok);
    }
    ASSERT_EQ(world_writer_entity_label(writer, at(100), EntityLabelID{42, 0}, "cube"), Error_Ok);
    ASSERT_EQ(world_writer_entity_label(writer, at(300), EntityLabelID{43, 0}, "late"), Error_Ok);
    ASSERT_EQ(world_writer_collider_geometries(writer, at(100),
                                               SliceColliderShape{kShapes.data(), kShapes.size()}),
              Error_Ok);
    Matrix4f32 flat{};  // scaled by zero: no inverse
    const std::vector<ColliderPose> poses = {
        pose(1, matrix4_from_translation(0, 0, 0)), pose(2, matrix4_from_translation(0, 0, 0)),
        pose(3, matrix4_from_translation(0, 0, 0)), pose(4, flat),
        pose(5, matrix4_from_translation(0, 0, 0)),  // a pose without a shape
    };
    ASSERT_EQ(world_writer_collider_poses(writer, at(100),
                                          SliceColliderPose{poses.data(), poses.size()}),
              Error_Ok);
    // Another user's gaze never shows in this user's view.
    const BinocularGaze other{ray(9, 9, 9, 1, 0, 0), ray(9, 9, 9, 1, 0, 0)};
    ASSERT_EQ(world_writer_gaze_binocular(writer, at(150, kOtherUser), &other), Error_Ok);
    // The writer is destroyed before open_reader runs, so the file is finished when it is read.
    ASSERT_EQ(world_writer_destroy(&writer), Error_Ok);
  }

  // Uses EXPECT because the ASSERT macros need a function returning void. The connector is
  // destroyed as soon as the reader exists, and the read after that must still work. One read has
  // to take in the whole file, as no test reads again.
  WorldReader* open_reader() {
    WorldConnector* connector = nullptr;
    EXPECT_EQ(world_connector_from_file(&connector, path_.c_str()), Error_Ok);
    WorldReader* reader = nullptr;
    EXPECT_EQ(world_reader_from_connector(&reader, connector), Error_Ok);
    EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
    EXPECT_EQ(world_reader_read_incremental(reader), Error_Ok);
    return reader;
  }

  // Copies the ids out of the view's slice at once, so later calls on the view cannot affect them.
  // As a set, the result says nothing about order or repeats.
  std::set<uint64_t> looked_at(LookedAtWith with) {
    const Sliceu64 ids = world_view_looked_at(view_, with);
    return std::set<uint64_t>(ids.data, ids.data + ids.len);
  }

  fs::path dir_;
  std::string path_;
  WorldReader* reader_ = nullptr;
  WorldView* view_ = nullptr;
};

// Compares with the few-ulp tolerance of EXPECT_FLOAT_EQ, since world rays are the result of a
// matrix calculation and need not match to the last bit.
void expect_ray(const Rayf32& actual, const Rayf32& expected) {
  EXPECT_FLOAT_EQ(actual.origin.x, expected.origin.x);
  EXPECT_FLOAT_EQ(actual.origin.y, expected.origin.y);
  EXPECT_FLOAT_EQ(actual.origin.z, expected.origin.z);
  EXPECT_FLOAT_EQ(actual.direction.x, expected.direction.x);
  EXPECT_FLOAT_EQ(actual.direction.y, expected.direction.y);
  EXPECT_FLOAT_EQ(actual.direction.z, expected.direction.z);
}

// Absent: the presence byte and every byte of the value are zero (the
// padding after the presence byte is not defined).
template <class Option>
bool all_zero(const Option& option) {
  // Comparing bytes lets one template serve every option type with is_some and t, and is stricter
  // than ==: a value of -0.0f would fail.
  static const decltype(option.t) zero{};
  return option.is_some == 0 && std::memcmp(&option.t, &zero, sizeof zero) == 0;
}

TEST_F(ViewExports, ANewViewShowsNothing) {
  EXPECT_TRUE(all_zero(world_view_gaze_binocular(view_, CoordinateSystem_Head)));
  EXPECT_TRUE(all_zero(world_view_gaze_binocular(view_, CoordinateSystem_World)));
  EXPECT_TRUE(all_zero(world_view_gaze_pupil_size(view_)));
  EXPECT_TRUE(all_zero(world_view_gaze_convergence_distance(view_)));
  EXPECT_TRUE(all_zero(world_view_gaze_entrance_pupil(view_)));
  EXPECT_TRUE(all_zero(world_view_frame_number(view_)));
  EXPECT_EQ(world_view_collider_poses(view_).len, 0u);
  EXPECT_EQ(world_view_entity_labels(view_).len, 0u);
  EXPECT_EQ(world_view_looked_at(view_, LookedAtWith_EitherEye).len, 0u);
}

TEST_F(ViewExports, ScrubShowsTheLatestValuesUpToTheMoment) {
  // The moment itself counts: 200 already shows frame 6 and gaze y 1, while 199 still shows frame
  // 5 and gaze y 0 from time 100. The label stored at 300 raises the count to 2 only in the last
  // case, and 50 lies before every record.
  const struct {
    int64_t time;
    bool shown;
    uint32_t frame;
    float gaze_y;
    size_t labels;
  } cases[] = {
      {50, false, 0, 0, 0}, {100, true, 5, 0, 1}, {199, true, 5, 0, 1},
      {200, true, 6, 1, 1}, {5000, true, 6, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    ASSERT_EQ(world_view_scrub_to(view_, reader_, c.time), Error_Ok);
    const Optionu32 frame = world_view_frame_number(view_);
    ASSERT_EQ(frame.is_some, c.shown ? 1 : 0);
    EXPECT_EQ(world_view_entity_labels(view_).len, c.labels);
    const OptionBinocularGaze head = world_view_gaze_binocular(view_, CoordinateSystem_Head);
    if (!c.shown) {
      EXPECT_TRUE(all_zero(frame));
      EXPECT_TRUE(all_zero(head));
      EXPECT_EQ(world_view_collider_poses(view_).len, 0u);
      // There are no values to compare at this moment; the checks below need present ones.
      continue;
    }
    EXPECT_EQ(frame.t, c.frame);
    ASSERT_EQ(head.is_some, 1);
    expect_ray(head.t.left, ray(0, c.gaze_y, 0, 0, 0, 1));
    expect_ray(head.t.right, ray(0.1f, c.gaze_y, 0, 0, 0, 1));
    // World coordinates carry both rays by the camera pose.
    const OptionBinocularGaze world = world_view_gaze_binocular(view_, CoordinateSystem_World);
    ASSERT_EQ(world.is_some, 1);
    // The left origin (0, y, 0) moves to (10, y, 0) and the right one (0.1, y, 0) to (10.1, y, 0).
    // The direction stays (0, 0, 1), because a translation does not turn it.
    expect_ray(world.t.left, ray(kCameraX, c.gaze_y, 0, 0, 0, 1));
    expect_ray(world.t.right, ray(kCameraX + 0.1f, c.gaze_y, 0, 0, 0, 1));

    // These were recorded once, at 100, so the cases at 200 and 5000 check that old values stay in
    // view beside a newer gaze.
    const OptionPupilSizeAbsolute pupils = world_view_gaze_pupil_size(view_);
    ASSERT_EQ(pupils.is_some, 1);
    EXPECT_EQ(pupils.t.left_mm, 3.0f);
    EXPECT_EQ(pupils.t.right_mm, 3.5f);
    const OptionConvergenceDistance distance = world_view_gaze_convergence_distance(view_);
    ASSERT_EQ(distance.is_some, 1);
    EXPECT_EQ(distance.t.distance_m, 2.5f);
    const OptionEntrancePupilData entrance = world_view_gaze_entrance_pupil(view_);
    ASSERT_EQ(entrance.is_some, 1);
    EXPECT_EQ(entrance.t.right.z, 6.0f);
  }
}

TEST_F(ViewExports, CollidersAreJoinedFromTheirPosesAndShapes) {
  ASSERT_EQ(world_view_scrub_to(view_, reader_, 100), Error_Ok);
  const SliceColliderPose poses = world_view_collider_poses(view_);
  std::set<uint64_t> ids;
  for (uint64_t i = 0; i < poses.len; ++i) ids.insert(poses.data[i].collider_id);
  // Collider 4 is listed although its transform has no inverse: the join needs only a pose and a
  // shape with the same id.
  EXPECT_EQ(ids, (std::set<uint64_t>{1, 2, 3, 4})) << "a pose without a shape is left out";
}

TEST_F(ViewExports, LookedAtTestsEachEyeAgainstEveryInvertibleCollider) {
  ASSERT_EQ(world_view_scrub_to(view_, reader_, 100), Error_Ok);
  // Starts after the scrub, so only what the looked_at calls log is examined.
  tamsil_test::LogCapture log(LogLevel_Trace);
  // In world space the left ray runs along x = 10 and the right one along x = 10.1. Collider 3
  // reaches at most 0.05 to each side of 10.1, so the left ray passes it by.
  EXPECT_EQ(looked_at(LookedAtWith_LeftEye), (std::set<uint64_t>{1}));
  // Collider 3 at z = 20 lies behind collider 1 at z = 5 on the same ray and is still reported:
  // every collider hit counts, not just the nearest.
  EXPECT_EQ(looked_at(LookedAtWith_RightEye), (std::set<uint64_t>{1, 3}));
  // Either eye gives the union of the two sets above, both eyes their intersection.
  EXPECT_EQ(looked_at(LookedAtWith_EitherEye), (std::set<uint64_t>{1, 3}));
  EXPECT_EQ(looked_at(LookedAtWith_BothEyes), (std::set<uint64_t>{1}));
  EXPECT_TRUE(log.messages_at(LogLevel_Error).empty())
      << "the collider without an inverse is skipped, not a fault";
}

TEST_F(ViewExports, LabelStringsOutliveTheNextGetterButNotTheNextScrub) {
  ASSERT_EQ(world_view_scrub_to(view_, reader_, 100), Error_Ok);
  const SliceEntityLabel labels = world_view_entity_labels(view_);
  ASSERT_EQ(labels.len, 1u);
  EXPECT_EQ(labels.data[0].meta.entity, 42u);
  // The length counts the closing NUL: four letters and one more byte.
  EXPECT_EQ(labels.data[0].meta.label_len, 5u);
  const char* text = labels.data[0].label;
  EXPECT_STREQ(text, "cube");
  // The results are dropped on purpose. The calls are here to give other getters the chance to
  // overwrite the string that text points to.
  world_view_gaze_pupil_size(view_);
  world_view_collider_poses(view_);
  EXPECT_STREQ(text, "cube") << "the strings are the view's own copies";
}

TEST_F(ViewExports, ViewCallsLeaveTheReadersResultsAlone) {
  // The range ends at 150, so the reader's result holds label 42 alone. The scrub to 5000 below
  // goes through the same reader and finds two labels; if it reused the reader's result storage,
  // this slice would change.
  const SliceEntityLabel from_reader =
      world_reader_latest_entity_labels_for(reader_, UserInTimeRange{kUser, 0, 150});
  ASSERT_EQ(from_reader.len, 1u);
  ASSERT_EQ(world_view_scrub_to(view_, reader_, 5000), Error_Ok);
  world_view_entity_labels(view_);
  world_view_looked_at(view_, LookedAtWith_BothEyes);
  EXPECT_EQ(from_reader.data[0].meta.entity, 42u);
  EXPECT_STREQ(from_reader.data[0].label, "cube");
}

TEST_F(ViewExports, AScrubbedViewOutlivesItsReader) {
  ASSERT_EQ(world_view_scrub_to(view_, reader_, 150), Error_Ok);
  // From here the getters, and the hit test with its gaze, camera pose and colliders, can draw
  // only on what the scrub left in the view.
  ASSERT_EQ(world_reader_destroy(&reader_), Error_Ok);
  EXPECT_EQ(world_view_frame_number(view_).t, 5u);
  EXPECT_EQ(world_view_entity_labels(view_).len, 1u);
  EXPECT_EQ(looked_at(LookedAtWith_BothEyes), (std::set<uint64_t>{1}));
}

TEST_F(ViewExports, AViewOfAUserWithoutDataShowsNothing) {
  // The fixture destroys view_ only, so this second view is destroyed at the end of the test.
  WorldView* empty = nullptr;
  ASSERT_EQ(world_view_for_user(&empty, 0), Error_Ok) << "any user id is accepted";
  // A user without records is no error: the scrub succeeds and the view stays empty.
  ASSERT_EQ(world_view_scrub_to(empty, reader_, 5000), Error_Ok);
  EXPECT_TRUE(all_zero(world_view_gaze_binocular(empty, CoordinateSystem_Head)));
  EXPECT_EQ(world_view_entity_labels(empty).len, 0u);
  EXPECT_EQ(world_view_collider_poses(empty).len, 0u);
  EXPECT_EQ(world_view_destroy(&empty), Error_Ok);
}

TEST_F(ViewExports, NullArgumentsAndDestroyTwice) {
  tamsil_test::LogCapture log(LogLevel_Trace);
  EXPECT_EQ(world_view_for_user(nullptr, kUser), Error_NullPointerPassed);
  EXPECT_EQ(world_view_scrub_to(nullptr, reader_, 0), Error_NullPointerPassed);
  EXPECT_EQ(world_view_scrub_to(view_, nullptr, 0), Error_NullPointerPassed);
  // Getters have no error code to return, so a null view gives an absent value or an empty slice.
  EXPECT_TRUE(all_zero(world_view_gaze_binocular(nullptr, CoordinateSystem_Head)));
  EXPECT_EQ(world_view_looked_at(nullptr, LookedAtWith_EitherEye).len, 0u);
  EXPECT_EQ(world_view_entity_labels(nullptr).data, nullptr);
  EXPECT_EQ(world_view_destroy(&view_), Error_Ok);
  // Destroying clears the caller's handle, which is why the second call reports a null pointer and
  // does not touch a freed view.
  EXPECT_EQ(view_, nullptr);
  EXPECT_EQ(world_view_destroy(&view_), Error_NullPointerPassed);
  EXPECT_EQ(world_view_destroy(nullptr), Error_NullPointerPassed);
  // Even at Trace level none of the misuse above may log an error; the return values alone report
  // it.
  EXPECT_TRUE(log.messages_at(LogLevel_Error).empty());
}

TEST_F(ViewExports, DamagedLabelsAreLeftOutAndTheScrubReportsThem) {
  // Label 50 loses its payload record, label 51 its NUL; 52 is intact.
  const struct {
    const char* name;
    bool damage_lost, damage_open;
  } cases[] = {{"payload lost", true, false}, {"NUL lost", false, true}, {"intact", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is static and keeps the writes of the previous case. Without clearing, rewrite
    // would take those for the header and the first records.
    tamsil_test::Writes::calls.clear();
    WorldWriter* writer = nullptr;
    ASSERT_EQ(world_writer_from_callback(&writer, tamsil_test::Writes::on_data), Error_Ok);
    ASSERT_EQ(world_writer_entity_label(writer, at(10), EntityLabelID{50, 0}, "lost"), Error_Ok);
    ASSERT_EQ(world_writer_entity_label(writer, at(10), EntityLabelID{51, 0}, "open"), Error_Ok);
    ASSERT_EQ(world_writer_entity_label(writer, at(10), EntityLabelID{52, 0}, "kept"), Error_Ok);
    ASSERT_EQ(world_writer_destroy(&writer), Error_Ok);
    // Counts payload records only, in the order the labels were stored: 0 belongs to label 50, 1
    // to label 51, 2 to label 52.
    int payload = 0;
    const std::vector<uint8_t> bytes =
        tamsil_test::rewrite([&](uint8_t kind, std::vector<uint8_t>& body) {
          if (kind != tamsil_test::kPayloadRecord) return true;
          const int index = payload++;
          // Overwrites the last byte in place, so the record keeps its length and only the text
          // loses its end.
          if (index == 1 && c.damage_open) body.back() = 'X';
          return !(index == 0 && c.damage_lost);
        });
    // Replaces the session that SetUp recorded, so the reader opened below sees only these three
    // labels.
    tamsil_test::write_file(path_, bytes);
    ASSERT_EQ(world_reader_destroy(&reader_), Error_Ok);
    // open_reader expects its read to succeed for the damaged bytes too: the damage must first
    // show when the view is scrubbed.
    reader_ = open_reader();

    tamsil_test::LogCapture log(LogLevel_Trace);
    const bool damaged = c.damage_lost || c.damage_open;
    // A scrub that returns an error still updates the view, as the label checks below require. The
    // same view serves all three cases, so each scrub must also replace the labels of the one
    // before.
    EXPECT_EQ(world_view_scrub_to(view_, reader_, 100), damaged ? Error_Error : Error_Ok);
    EXPECT_EQ(log.messages_at(LogLevel_Error).size(), damaged ? 1u : 0u);
    const SliceEntityLabel labels = world_view_entity_labels(view_);
    std::set<std::string> shown;
    for (uint64_t i = 0; i < labels.len; ++i) shown.insert(labels.data[i].label);
    std::set<std::string> expected = {"kept"};
    if (!c.damage_lost) expected.insert("lost");
    if (!c.damage_open) expected.insert("open");
    EXPECT_EQ(shown, expected);
    // Relies on the earlier messages_at call having taken the scrub's message out of the capture,
    // so that only errors logged since then would appear.
    EXPECT_TRUE(log.messages_at(LogLevel_Error).empty()) << "the getter itself does not fail";
  }
}

}  // namespace
