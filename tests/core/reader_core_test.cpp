// The reader core over recorded sessions: routing of items to the caches and
// the bookkeeping of users and tracked entries, the kinds of data of a user,
// track times, generic tracks, the payload queries, and what damaged or
// unknown items leave behind.
#include "core/reader_core.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/channel_queries.hpp"
#include "core/record_test_util.hpp"
#include "core/support/session.hpp"
#include "stream/format/array_record.hpp"
#include "stream/messages.hpp"
#include "stream/support/recording.hpp"

namespace tamsil {
namespace {

using testing::Bytes;
using testing::record_session;
using testing::zeroed;

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// Both ends are part of a range, as the generic count of {15, 30} shows further down, so this one
// holds every possible time.
constexpr TimeRange kAll{kMin, kMax};

// The view borrows the text and adds no terminator: "px" becomes 2 bytes. Callers that need a
// closing zero pass a string_view with an explicit length.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Leaves the frame id and the rendered time at zero. key_frame starts from this descriptor, so
// both kinds of packet name the same track, format and size.
VideoFrameDescriptor init_frame() {
  VideoFrameDescriptor f = zeroed<VideoFrameDescriptor>();
  f.track = VideoTrack_RenderedGame;
  f.format = VideoFormat_CommonVideoH264v1;
  f.dimensions = {64, 32};
  f.common_meta.frame_type = FrameType_Init;
  return f;
}

// The time travels inside the descriptor, since video_frame takes a user but no UserAtTime.
VideoFrameDescriptor key_frame(uint32_t id, int64_t time) {
  VideoFrameDescriptor f = init_frame();
  f.common_meta.frame_type = FrameType_KeyFrame;
  f.common_meta.frame_id = id;
  f.common_meta.rendered_time = time;
  return f;
}

template <class T>
T record_with_id(uint64_t id) {
  // Zeroing comes first so that the fields after the id have defined values. T must be trivially
  // copyable and at least 8 bytes long for the copy that follows.
  T record = zeroed<T>();
  std::memcpy(&record, &id, sizeof(id));  // every keyed record starts with its u64 id
  return record;
}

// One sample of every well-known channel and a video for `user`.
void record_everything(WorldRecorder& r, uint64_t user, int64_t t) {
  const UserAtTime at{user, t};
  EXPECT_TRUE(r.record(at, zeroed<CameraPose>()).ok());
  EXPECT_TRUE(r.record(at, zeroed<StereoViews>()).ok());
  EXPECT_TRUE(r.record(at, zeroed<StereoProjections>()).ok());
  EXPECT_TRUE(r.record(at, record_with_id<ObjectPose>(1)).ok());
  EXPECT_TRUE(r.record(at, record_with_id<ColliderPose>(2)).ok());
  EXPECT_TRUE(r.record(at, FrameNumber{7}).ok());
  EXPECT_TRUE(r.record(at, zeroed<EyeTrackerDeviceTimestamp>()).ok());
  EXPECT_TRUE(r.record(at, zeroed<CombinedGaze>()).ok());
  EXPECT_TRUE(r.record(at, zeroed<BinocularGaze>()).ok());
  EXPECT_TRUE(r.record(at, zeroed<ConvergenceDistance>()).ok());
  EXPECT_TRUE(r.record(at, zeroed<PositionGuide>()).ok());
  EXPECT_TRUE(r.record(at, zeroed<PupilSizeAbsolute>()).ok());
  EXPECT_TRUE(r.record(at, zeroed<BlinkState>()).ok());
  EXPECT_TRUE(r.record(at, zeroed<EntrancePupilData>()).ok());
  EXPECT_TRUE(r.record(at, record_with_id<InstanceLifetime>(3)).ok());
  EXPECT_TRUE(r.record(at, record_with_id<ObjectMesh>(1)).ok());
  ColliderShape shape = record_with_id<ColliderShape>(2);
  shape.collider_type = ColliderType_Physical;
  shape.shape.shape_type = ShapeType_Sphere;
  EXPECT_TRUE(r.record(at, shape).ok());
  Gizmo3D gizmo = record_with_id<Gizmo3D>(4);
  gizmo.simple_geometry.shape_type = ShapeType_AABB;
  EXPECT_TRUE(r.record(at, gizmo).ok());
  ControllerPose pose = zeroed<ControllerPose>();
  pose.device = XRInputDevice_Left;
  EXPECT_TRUE(r.record(at, pose).ok());
  ControllerButtonState buttons = zeroed<ControllerButtonState>();
  buttons.device = XRInputDevice_Left;
  EXPECT_TRUE(r.record(at, buttons).ok());
  const Vector3f32 vertex{1, 2, 3};
  const int32_t index = 0;
  // One vertex and one index are the smallest mesh with data in both arrays. The spans point at
  // the two locals above, which outlive the call.
  EXPECT_TRUE(r.mesh_data(at, 1, {&vertex, 1}, {&index, 1}).ok());
  EXPECT_TRUE(r.image(at, zeroed<ImageDescriptor>(), bytes_of("px")).ok());
  // Length 4 makes the closing zero part of the stored label.
  EXPECT_TRUE(r.entity_label(at, 1, bytes_of(std::string_view("box\0", 4))).ok());
  EXPECT_TRUE(r.video_frame(user, init_frame(), bytes_of("init")).ok());
  // The key frame lies at t + 1 while the other samples are at t. No list of track times shows
  // this, because Videos lists none.
  EXPECT_TRUE(r.video_frame(user, key_frame(1, t + 1), bytes_of("key")).ok());
}

// Expects the whole stream to read without an error. Tests with damaged records build the core
// themselves, because there the status of the first read is what they check.
std::unique_ptr<ReaderCore> read_session(const std::vector<uint8_t>& bytes) {
  auto core = std::make_unique<ReaderCore>(testing::replay_of(bytes));
  EXPECT_TRUE(core->read_incremental().ok());
  return core;
}

// Copies a result out of the arena, so that it can be compared with a plain vector and does not
// depend on a later reset.
template <class T>
std::vector<T> to_vector(const ArenaVector<T>& v) {
  return std::vector<T>(v.begin(), v.end());
}

// Query results live in this arena. A test that resets it between cases must be done with the
// earlier results by then.
class ReaderCoreTest : public ::testing::Test {
 protected:
  ResultArena arena_{1 << 16};
};

TEST_F(ReaderCoreTest, KindsOfDataOfEachUser) {
  const auto core = read_session(record_session([](WorldRecorder& r) {
    // User 5 gets the full set, while the others get just enough to show that kinds are kept apart
    // by user.
    record_everything(r, 5, 100);
    EXPECT_TRUE(r.record({1, 10}, zeroed<CombinedGaze>()).ok());
    EXPECT_TRUE(r.record({1, 20}, zeroed<CameraPose>()).ok());
    EXPECT_TRUE(r.record({2, 10}, zeroed<EyeTrackerDeviceTimestamp>()).ok());
    // User 3 links an object to a mesh but stores no mesh data.
    EXPECT_TRUE(r.record({3, 10}, record_with_id<ObjectMesh>(8)).ok());
    // A second link at another time, for another object, lets the check of the Meshes times below
    // see that links of several tracks are gathered into one list.
    EXPECT_TRUE(r.record({3, 30}, record_with_id<ObjectMesh>(9)).ok());
  }));
  struct Case {
    uint64_t user;
    std::vector<TrackedData> kinds;
  };
  const Case cases[] = {
      {5,
       {TrackedData_CameraPose,
        TrackedData_StereoViews,
        TrackedData_StereoProjections,
        TrackedData_Objects,
        TrackedData_Colliders,
        TrackedData_FrameNumber,
        TrackedData_GazeDeviceTime,
        TrackedData_GazeCombined,
        TrackedData_GazeBinocular,
        TrackedData_GazeConvergenceDistance,
        TrackedData_GazePositionGuide,
        TrackedData_GazePupilSize,
        TrackedData_GazeBlinkState,
        TrackedData_GazeEntrancePupil,
        TrackedData_Meshes,
        TrackedData_Gizmos,
        TrackedData_Images,
        TrackedData_ControllerPose,
        TrackedData_ControllerButtons,
        TrackedData_Videos}},
      {1, {TrackedData_CameraPose, TrackedData_GazeCombined}},
      {2, {TrackedData_GazeDeviceTime}},
      {3, {}},  // links alone do not make Meshes
      {4, {}},  // never seen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    arena_.reset();
    // The comparison includes the order. User 1 stored the gaze before the camera pose, yet
    // CameraPose is expected first: the kinds come in a fixed order, not in that of recording.
    EXPECT_EQ(to_vector(core->tracked_data(arena_, c.user)), c.kinds);
  }

  // The recorder describes every track as Unknown: users fill, entries do not.
  EXPECT_EQ(std::set<uint64_t>(core->users().begin(), core->users().end()),
            (std::set<uint64_t>{1, 2, 3, 5}));
  // These users come from track descriptions of an Unknown type, which is enough to be listed as a
  // user but not to have an entry.
  for (uint64_t user : {1, 2, 3, 5}) EXPECT_TRUE(core->tracked_entries(user).empty());

  // Meshes lists the link times; Videos and values beyond the enumeration list none.
  EXPECT_EQ(to_vector(core->track_times(arena_, 3, TrackedData_Meshes)),
            (std::vector<int64_t>{10, 30}));
  EXPECT_EQ(to_vector(core->track_times(arena_, 1, TrackedData_CameraPose)),
            (std::vector<int64_t>{20}));
  EXPECT_TRUE(core->track_times(arena_, 5, TrackedData_Videos).empty());
  // 20 is the first value past the kinds that the loop below walks through. It and the largest
  // 32-bit value must give an empty list, not an access out of bounds.
  EXPECT_TRUE(core->track_times(arena_, 5, 20).empty());
  EXPECT_TRUE(core->track_times(arena_, 5, 0xFFFFFFFF).empty());
  for (uint32_t kind = 0; kind < 20; ++kind) {
    // Videos would fail the check below, as its list of times is empty even though user 5 has
    // video.
    if (kind == TrackedData_Videos) continue;
    SCOPED_TRACE(kind);
    // record_everything stored these kinds once, all at t = 100, so a second time or a different
    // one means that a sample went to the wrong list.
    EXPECT_EQ(to_vector(core->track_times(arena_, 5, kind)), (std::vector<int64_t>{100}));
  }
}

TEST_F(ReaderCoreTest, SamplesReachTheCacheOfTheirChannel) {
  const auto core = read_session(record_session([](WorldRecorder& r) {
    record_everything(r, 5, 100);
    record_everything(r, 6, 200);
  }));
  // A per-channel spot check that each sample went to its own cache only.
  const auto poses = query_latest_per_track(core->cache<ObjectPose>(), arena_, kAll, 6);
  // Users 5 and 6 both have a pose for object 1, so a single result at time 200 shows that the
  // query keeps to user 6.
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(poses.times[0], 200);
  // Two tracks, one for each user: the object id is the same, but the user is part of what tells
  // tracks apart.
  EXPECT_EQ(core->cache<ObjectPose>().track_count(), 2u);
  EXPECT_EQ(core->cache<FrameNumber>().track_count(), 2u);
  const auto frames = query_latest_per_track(core->cache<FrameNumber>(), arena_, kAll, 5);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames.records[0], 7u);
  // Init packets and frames are kept in separate caches, so each cache counts one video track per
  // user.
  EXPECT_EQ(core->video_caches().init().track_count(), 2u);
  EXPECT_EQ(core->video_caches().frame().track_count(), 2u);
}

TEST_F(ReaderCoreTest, GenericTracksAreEntriesAndAnsweredByTheSource) {
  TrackHandle recorded{};
  const auto core = read_session(record_session([&](WorldRecorder& r) {
    // After the two names come the entity, the user, the bytes per sample and the type: entity 3,
    // user 4, 4 bytes, F32. The checks of the entry below rely on this order.
    Descriptor request{"sensor", "temp", 3, 4, 4, WellKnownType_F32};
    // The handle is kept outside the lambda because the queries below need it after the recorder
    // is gone.
    recorded = r.generic_descriptor(request).value();
    const int64_t times[] = {10, 20, 30};
    const float values[] = {1.5f, 2.5f, 3.5f};
    EXPECT_TRUE(
        r.generic_data(recorded, times, {reinterpret_cast<const uint8_t*>(values), sizeof(values)})
            .ok());
    // Same class and entity, but of Unknown type: this track makes user 8 known and yet adds no
    // tracked entry.
    Descriptor plain{"sensor", "raw", 3, 8, 2, WellKnownType_Unknown};
    EXPECT_TRUE(r.generic_descriptor(plain).ok());
  }));
  EXPECT_EQ(std::set<uint64_t>(core->users().begin(), core->users().end()),
            (std::set<uint64_t>{4, 8}));
  ASSERT_EQ(core->tracked_entries(4).size(), 1u);
  const TrackedEntry& entry = core->tracked_entries(4)[0];
  EXPECT_EQ(entry.cls, "sensor");
  EXPECT_EQ(entry.prop, "temp");
  EXPECT_EQ(entry.entity_id, 3u);
  EXPECT_EQ(entry.user, 4u);
  EXPECT_EQ(entry.handle, recorded);
  EXPECT_EQ(entry.well_known_type, uint32_t{WellKnownType_F32});
  EXPECT_TRUE(core->tracked_entries(8).empty());
  EXPECT_EQ(core->tracked_entries_with(4, recorded).size(), 1u);
  // The next id with the same slot size is a different handle, so an entry must match the id too.
  EXPECT_TRUE(core->tracked_entries_with(4, make_handle(recorded.id + 1, 4)).empty());
  EXPECT_TRUE(core->tracked_entries_with(8, recorded).empty());
  // Its samples reach no cache; tracked_data knows nothing of them.
  EXPECT_TRUE(core->tracked_data(arena_, 4).empty());

  EXPECT_EQ(core->generic_descriptor("sensor", "temp", 3, 4).value(), recorded);
  // User 0 also finds the track of user 4, whereas the wrong user 5 below finds nothing.
  EXPECT_EQ(core->generic_descriptor("sensor", "temp", 3, 0).value(), recorded);
  // Each triple differs from the recorded track in one part: the user, the entity, or the name.
  // "tem" shows that a mere prefix of a name does not match.
  for (const auto& [prop, entity, user] :
       {std::tuple{"temp", 3, 5}, {"temp", 2, 4}, {"tem", 3, 4}}) {
    const auto missing = core->generic_descriptor("sensor", prop, entity, user);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "Descriptor not in recording.");
  }

  // The end belongs to the range: of the times 10, 20 and 30, the range 15 to 30 holds 20 and 30.
  EXPECT_EQ(core->generic_count(recorded, {15, 30}).value(), 2u);
  // A range whose start lies after its end counts as empty and is not an error.
  EXPECT_EQ(core->generic_count(recorded, {31, 15}).value(), 0u);

  // Asked for more than the range holds: the times past the count read 0.
  std::vector<int64_t> times(5, -1);
  // The room is for 5 samples of 4 bytes, two more than are stored. The fill values of both
  // buffers differ from zero, so the zeros expected in the times must have been written by the
  // call.
  std::vector<uint8_t> data(5 * 4, 0xEE);
  ASSERT_EQ(core->generic_data(arena_, recorded, {0, 100}, times, data).value(), 3u);
  EXPECT_EQ(times, (std::vector<int64_t>{10, 20, 30, 0, 0}));
  float values[3];
  // Copying the bytes avoids reading floats through a byte pointer. It takes the first 12 bytes,
  // the three samples found.
  std::memcpy(values, data.data(), sizeof(values));
  EXPECT_EQ(values[0], 1.5f);
  EXPECT_EQ(values[2], 3.5f);

  // Five times need 5 * 4 = 20 bytes of data. With 16 the two buffers disagree, and the call must
  // fail rather than fill what fits.
  std::vector<uint8_t> short_data(4 * 4);
  const auto mismatch = core->generic_data(arena_, recorded, {0, 100}, times, short_data);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().message(), "Mismatching parameters");
}

TEST_F(ReaderCoreTest, PayloadQueriesReadTheLatestEntryOfEachTrack) {
  const Vector3f32 vertices[] = {{1, 2, 3}, {4, 5, 6}};
  const int32_t indices[] = {0, 1, 1};
  const auto core = read_session(record_session([&](WorldRecorder& r) {
    ImageDescriptor image = zeroed<ImageDescriptor>();
    image.format = ImageFormat_RawMonochromeU8;
    image.dimensions = {2, 1};
    EXPECT_TRUE(r.image({1, 10}, image, bytes_of("ab")).ok());
    EXPECT_TRUE(r.image({1, 20}, image, bytes_of("cd")).ok());
    // The descriptor is reused with another track number, so tracks 0, 1 and 2 differ in nothing
    // but the number, the times and the bytes.
    image.track = 1;
    EXPECT_TRUE(r.image({1, 15}, image, bytes_of("ef")).ok());
    image.track = 2;
    // An image without bytes is still a sample. The cases below expect an element with empty data
    // for it, unlike track 3, which gives no element.
    EXPECT_TRUE(r.image({1, 15}, image, {}).ok());
    EXPECT_TRUE(r.mesh_data({1, 10}, 5, vertices, indices).ok());
    EXPECT_TRUE(r.mesh_data({1, 10}, 6, {}, {}).ok());
    EXPECT_TRUE(r.entity_label({1, 10}, 4, bytes_of(std::string_view("door\0", 5))).ok());
    // The second label of entity 4 lies at 30, so a range up to 20 must still answer with the one
    // from time 10.
    EXPECT_TRUE(r.entity_label({1, 30}, 4, bytes_of(std::string_view("gate\0", 5))).ok());
  }));
  int reports = 0;
  // Shared by the queries below and checked at the end: finding nothing in a range or on a track
  // must not be reported as an error.
  const ErrorReport count = [&](const Error&) { ++reports; };

  struct ImageCase {
    uint8_t track;
    TimeRange range;
    std::string bytes;  // "-" for no element
  };
  // Track 0 has images at 10 and 20. Up to 15 the newest one in range is "ab" from time 10, and
  // without a limit it is "cd". Track 1 has a single image at 15, so a range up to 14 gives none.
  const ImageCase images[] = {
      {0, kAll, "cd"}, {0, {0, 15}, "ab"}, {1, kAll, "ef"},
      {2, kAll, ""},   {3, kAll, "-"},     {1, {0, 14}, "-"},
  };
  for (const ImageCase& c : images) {
    // Without the conversion the uint8_t would be printed as a character.
    SCOPED_TRACE(::testing::Message() << int{c.track} << " up to " << c.range.end);
    arena_.reset();
    const auto found = core->image(arena_, 1, c.range, c.track, count);
    if (c.bytes == "-") {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].descriptor.track, c.track);
    EXPECT_EQ(found[0].descriptor.format, ImageFormat_RawMonochromeU8);
    // The recorded descriptor left this field at zero, so the length read back was filled in from
    // the payload on the way.
    EXPECT_EQ(found[0].descriptor.image_data_length, c.bytes.size());
    EXPECT_EQ(std::string(found[0].data.begin(), found[0].data.end()), c.bytes);
  }
  EXPECT_TRUE(core->image(arena_, 2, kAll, 0, count).empty());

  const auto meshes = core->latest_meshes(arena_, 1, kAll, count);
  ASSERT_EQ(meshes.size(), 2u);
  // The meshes are told apart by id, so the test does not depend on the order in which the tracks
  // are answered.
  for (const MeshElement& mesh : meshes) {
    if (mesh.mesh_id == 6) {
      EXPECT_TRUE(mesh.vertices.empty());
      EXPECT_TRUE(mesh.indices.empty());
      continue;
    }
    EXPECT_EQ(mesh.mesh_id, 5u);
    ASSERT_EQ(mesh.vertices.size(), 2u);
    EXPECT_EQ(mesh.vertices[1].y, 5.0f);
    EXPECT_EQ(std::vector<int32_t>(mesh.indices.begin(), mesh.indices.end()),
              (std::vector<int32_t>{0, 1, 1}));
  }

  const auto labels = core->latest_entity_labels(arena_, 1, {0, 20}, count);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].meta.entity, 4u);
  EXPECT_EQ(labels[0].meta.label_len, 5u);
  EXPECT_EQ(Bytes(labels[0].label.begin(), labels[0].label.end()), Bytes({'d', 'o', 'o', 'r', 0}));
  // Building the string from a bare pointer works because the closing zero is stored with the
  // label. The bytes belong to the arena, so they outlast the temporary result.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(
                core->latest_entity_labels(arena_, 1, kAll, count)[0].label.data())),
            "gate");
  EXPECT_EQ(reports, 0);
}

TEST_F(ReaderCoreTest, VideoQueriesOfTheReader) {
  const auto core = read_session(record_session([](WorldRecorder& r) {
    EXPECT_TRUE(r.video_frame(1, init_frame(), bytes_of("init")).ok());
    EXPECT_TRUE(r.video_frame(1, key_frame(1, 50), bytes_of("key")).ok());
  }));
  // The query time 60 lies after the only key frame at 50, which is still the frame to show then.
  const auto meta = core->video_frames_meta({1, 60}, VideoTrack_RenderedGame);
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->common_meta.frame_id, 1u);
  const auto frames = core->video_frames(arena_, {1, 60}, VideoTrack_RenderedGame);
  ASSERT_TRUE(frames.ok());
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_EQ(std::string((*frames)[0].data.begin(), (*frames)[0].data.end()), "key");
  const auto single = core->video_frame_single_only(arena_, {1, 60}, VideoTrack_RenderedGame);
  // The result has two layers: the status tells whether the read worked, the optional whether
  // there was a frame. Both are checked before the frame is used.
  ASSERT_TRUE(single.ok() && single->has_value());
  EXPECT_EQ((*single)->meta.common_meta.rendered_time, 50);
  const auto init = core->video_frame_init_packet(arena_, 1, VideoTrack_RenderedGame);
  ASSERT_TRUE(init.ok() && init->has_value());
  EXPECT_EQ(std::string((*init)->data.begin(), (*init)->data.end()), "init");

  // Another track value has no tracks of its own here.
  EXPECT_FALSE(core->video_frames_meta({1, 60}, VideoTrack_Unknown).has_value());
  // For a track without data, asking for frames succeeds with an empty list, while asking for its
  // init packet below is an error.
  EXPECT_TRUE(core->video_frames(arena_, {1, 60}, VideoTrack_Unknown)->empty());
  const auto none = core->video_frame_init_packet(arena_, 1, VideoTrack_Unknown);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message(), "Must have descriptor");
  EXPECT_EQ(to_vector(core->tracked_data(arena_, 1)),
            (std::vector<TrackedData>{TrackedData_Videos}));
}

// Streams built record by record, for what the recorder never writes.
class CraftedStreamTest : public ReaderCoreTest {
 protected:
  // Encodes into the 16 bytes that a lifetime sample takes in an array, the same slot size that
  // the descriptions in these tests name.
  static Bytes slot_of(const InstanceLifetime& record) {
    Bytes slot(16);
    EXPECT_TRUE(encode_record(record, slot).ok());
    return slot;
  }
  // The length is whatever the test says and is not tied to a stored payload, which lets a test
  // write a label that names a wrong length.
  static Bytes label_slot(uint64_t entity, uint32_t length) {
    Bytes slot(16);
    EXPECT_TRUE(encode_record(EntityLabelID{entity, length}, slot).ok());
    return slot;
  }
  // Returns a core that has read nothing yet, so that the test can look at the status of the first
  // read.
  std::unique_ptr<ReaderCore> reader_of(const testing::RecordingBuilder& builder) {
    return std::make_unique<ReaderCore>(testing::replay_of(builder.bytes()));
  }
};

TEST_F(CraftedStreamTest, DamagedSampleIsSkippedAndReportedOnce) {
  // The numbers are the track id, the slot size, the entity and the user: track 1 with 16-byte
  // slots, for instance 3 of user 7.
  const auto lifetime = testing::description("instance", "lifetime", 1, 16, 3, 7);
  InstanceLifetime alive{3, 1};
  Bytes damaged = slot_of(alive);
  // The boolean follows the u64 id, so it sits at byte 8 of the slot.
  damaged[8] = 2;  // a boolean byte that is neither 0 nor 1
  testing::RecordingBuilder builder;
  builder.descriptors({lifetime})
      .array(lifetime.handle, {1}, slot_of(alive))
      .array(lifetime.handle, {2}, damaged)
      .array(lifetime.handle, {3}, slot_of(alive))
      .end();
  const auto core = reader_of(builder);
  // The read returns the error but does not stop at it: the sample at time 3, stored after the
  // damaged one, still has to arrive.
  const Status first = core->read_incremental();
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().message(), "Invalid boolean value 2");
  EXPECT_EQ(to_vector(query_track_times(core->cache<InstanceLifetime>(), arena_, 7)),
            (std::vector<int64_t>{1, 3}));
  EXPECT_TRUE(core->users().contains(7));
  // The damaged record is not read again.
  EXPECT_TRUE(core->read_incremental().ok());
  // Still two samples after the second read, so the good records were not added again either.
  EXPECT_EQ(core->cache<InstanceLifetime>().track_for(3, 7)[0].size(), 2u);
}

TEST_F(CraftedStreamTest, DamagedRecordIsSkippedReportedOnceAndTheRestRead) {
  const auto lifetime = testing::description("instance", "lifetime", 1, 16, 3, 7);
  const InstanceLifetime alive{3, 1};
  testing::RecordingBuilder builder;
  builder.descriptors({lifetime})
      .array(lifetime.handle, {1}, slot_of(alive))
      .array(lifetime.handle, {2}, slot_of(alive))
      .array(lifetime.handle, {3}, slot_of(alive))
      .end();
  Bytes bytes = builder.bytes();
  // Record 0 holds the descriptions and record 1 the sample at time 1, so index 2 is the sample at
  // time 2.
  const size_t damaged = builder.records()[2].start;
  bytes[damaged + 5 + 8] += 1;  // its count: one sample more than its arrays hold
  const auto core = std::make_unique<ReaderCore>(testing::replay_of(bytes));
  std::vector<std::string> reports;
  const ErrorReport report = [&](const Error& error) { reports.push_back(error.render()); };
  // The message names the offset where the damaged record starts, so the report must carry that
  // position along with the cause.
  const std::string expected = "Skipped the damaged record at offset " + std::to_string(damaged) +
                               "\n\nCaused by:\n    Recording corrupt";

  const Status first = core->read_incremental(report);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().render(), expected);
  // The same error is returned as the status and passed to the callback, once.
  EXPECT_EQ(reports, std::vector<std::string>{expected});
  EXPECT_EQ(to_vector(query_track_times(core->cache<InstanceLifetime>(), arena_, 7)),
            (std::vector<int64_t>{1, 3}));
  // Never read or reported again.
  EXPECT_TRUE(core->read_incremental(report).ok());
  EXPECT_EQ(reports.size(), 1u);
}

// Records stored as their own bytes are decompressed straight into their
// track; a record whose data fails only after its times are in leaves the
// track as it was.
TEST_F(CraftedStreamTest, RecordReadInPlaceThatFailsAfterItsTimesLeavesTheTrackAsItWas) {
  const auto gaze = testing::description("gaze", "combined", 1, 24, 0, 7);
  // The x coordinate carries the sample's number, so that the values left in the track can be told
  // apart below.
  const auto gaze_at = [](float x) {
    CombinedGaze g{};
    g.gaze.origin.x = x;
    return g;
  };
  // Copies the struct as it lies in memory, which has to equal its stored form of 24 bytes for the
  // in-place read to apply.
  const auto slot = [](const CombinedGaze& g) {
    Bytes bytes(24);
    std::memcpy(bytes.data(), &g, sizeof g);
    return bytes;
  };
  struct Case {
    const char* name;
    size_t at;  // from the start of the stored data array: its varint, its first tag
    uint8_t value;
    std::string cause;
  };
  // The true length is 24, so 25 and 23 are wrong by one in either direction. In the last case the
  // first tag asks for a copy of earlier output when there is none yet.
  const Case cases[] = {
      {"states a longer length", 0, 25, "Supplied buffer too small"},
      {"states a shorter length", 0, 23, "Recording corrupt"},
      {"copies from before its start", 1, 0x01, std::string(kMalformedCompressed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingBuilder builder;
    builder.descriptors({gaze})
        .array(gaze.handle, {1}, slot(gaze_at(1)))
        .array(gaze.handle, {2}, slot(gaze_at(2)))
        .array(gaze.handle, {3}, slot(gaze_at(3)))
        .end();
    Bytes bytes = builder.bytes();
    const size_t damaged = builder.records()[2].start;
    uint32_t times_length = 0;
    // The stored size of the times array is a 4-byte field at offset 28 of the array header, which
    // itself starts 5 bytes into the record.
    std::memcpy(&times_length, &bytes[damaged + 5 + 28], 4);
    // The data array begins after the header and the stored times. Damage placed there leaves the
    // times readable, so the failure comes when they are already in the track.
    bytes[damaged + 5 + ArrayHeader::kSize + times_length + c.at] = c.value;
    const auto core = std::make_unique<ReaderCore>(testing::replay_of(bytes));

    const Status first = core->read_incremental();
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error().render(), "Skipped the damaged record at offset " +
                                          std::to_string(damaged) + "\n\nCaused by:\n    " +
                                          c.cause);
    const auto track = core->cache<CombinedGaze>().track_for(0, 7);
    ASSERT_EQ(track.size(), 1u);
    EXPECT_EQ(std::vector<int64_t>(track[0].times.begin(), track[0].times.end()),
              (std::vector<int64_t>{1, 3}));
    // Times and records must stay equally long. Had the time 2 been left behind, the record of
    // time 3 would be paired with the wrong time.
    ASSERT_EQ(track[0].records.size(), 2u);
    EXPECT_EQ(track[0].records[0].gaze.origin.x, 1.0f);
    EXPECT_EQ(track[0].records[1].gaze.origin.x, 3.0f);
    EXPECT_TRUE(core->read_incremental().ok());
    EXPECT_EQ(core->cache<CombinedGaze>().track_for(0, 7)[0].size(), 2u);
  }
}

TEST_F(CraftedStreamTest, SamplesOfAnUndescribedTrackChangeNothing) {
  // Handle 1 is described and handle 9 is not, while both use 16-byte slots, so the missing
  // description is the sole reason to drop the two samples of handle 9.
  const auto lifetime = testing::description("instance", "lifetime", 1, 16, 3, 7);
  testing::RecordingBuilder builder;
  builder.descriptors({lifetime})
      .array(make_handle(9, 16), {1, 2}, Bytes(32, 0))
      .array(lifetime.handle, {5}, slot_of(InstanceLifetime{3, 0}))
      .end();
  const auto core = reader_of(builder);
  // Samples without a description are passed over quietly: the read succeeds, unlike with a
  // damaged record.
  ASSERT_TRUE(core->read_incremental().ok());
  EXPECT_EQ(to_vector(query_track_times(core->cache<InstanceLifetime>(), arena_, 7)),
            (std::vector<int64_t>{5}));
  EXPECT_EQ(core->users().size(), 1u);
}

// Data goes to the first cache in the dispatch order that holds its handle,
// also when one handle is described for two channels of the same slot size
// (which no recorder writes): entrance pupil comes after combined gaze in the
// order, so once combined gaze holds the handle too, it takes the samples.
TEST_F(CraftedStreamTest, ASampleGoesToTheFirstCacheInTheOrderThatHoldsItsHandle) {
  const auto entrance = testing::description("gaze", "entrance_pupil", 1, 24, 0, 7);
  const auto combined = testing::description("gaze", "combined", 1, 24, 0, 7);
  // Same id and slot size give the same handle. The test would prove nothing if the two differed,
  // so it stops here in that case.
  ASSERT_EQ(entrance.handle, combined.handle);
  testing::RecordingBuilder builder;
  // Sample 1 arrives while only the entrance pupil cache knows the handle and goes there. Samples
  // 2 and 3 follow the second description and go to combined gaze. The first sample stays where it
  // was.
  builder.descriptors({entrance})
      .array(entrance.handle, {1}, Bytes(24, 0))
      .descriptors({combined})
      .array(entrance.handle, {2, 3}, Bytes(48, 0))
      .array(make_handle(2, 24), {4}, Bytes(24, 0))  // never described
      .end();
  const auto core = reader_of(builder);
  ASSERT_TRUE(core->read_incremental().ok());
  EXPECT_EQ(to_vector(query_track_times(core->cache<EntrancePupilData>(), arena_, 7)),
            (std::vector<int64_t>{1}));
  EXPECT_EQ(to_vector(query_track_times(core->cache<CombinedGaze>(), arena_, 7)),
            (std::vector<int64_t>{2, 3}));
}

// Far more tracks than the reader first keeps routes for, described in
// batches: after each batch every track so far gets a sample, the newest
// first, so that samples of tracks described before the routes' room grew
// find their tracks again; one track is described again and starts empty.
TEST_F(CraftedStreamTest, SamplesOfManyTracksReachTheirOwnTracks) {
  constexpr uint32_t kBatches = 4;
  constexpr uint32_t kPerBatch = 300;
  testing::RecordingBuilder builder;
  // Indexed by track id. Ids run from 1 to 1200, so there is one more element and element 0 stays
  // unused.
  std::vector<std::vector<int64_t>> expected(kBatches * kPerBatch + 1);
  for (uint32_t batch = 0; batch < kBatches; ++batch) {
    std::vector<DescriptorRecord> descriptions;
    for (uint32_t id = batch * kPerBatch + 1; id <= (batch + 1) * kPerBatch; ++id) {
      descriptions.push_back(testing::description("instance", "lifetime", id, 16, id, 7));
    }
    // In the third batch track 5 is described a second time. Its samples at 5 and 10005 are
    // dropped, and it ends with 20005 and 30005.
    if (batch == 2) {
      descriptions.push_back(testing::description("instance", "lifetime", 5, 16, 5, 7));
      expected[5].clear();
    }
    builder.descriptors(descriptions);
    // Counts down to 1. The unsigned id reaches 0 and fails the test there, so it does not wrap
    // around.
    for (uint32_t id = (batch + 1) * kPerBatch; id >= 1; --id) {
      // Ids stay below 10'000, so times are unique and ascend within a track: track 7 gets 7,
      // 10007, 20007 and 30007.
      const int64_t time = int64_t{batch} * 10'000 + id;
      builder.array(make_handle(id, 16), {time}, slot_of(InstanceLifetime{id, 0}));
      expected[id].push_back(time);
    }
  }
  builder.end();
  const auto core = reader_of(builder);
  ASSERT_TRUE(core->read_incremental().ok());
  const auto& cache = core->cache<InstanceLifetime>();
  // The repeated description of track 5 must replace the track, not add one, so the count stays at
  // 4 * 300 = 1200.
  EXPECT_EQ(cache.track_count(), size_t{kBatches * kPerBatch});
  for (uint32_t id = 1; id <= kBatches * kPerBatch; ++id) {
    const KeyTracks<InstanceLifetime> tracks = cache.track_for(id, 7);
    ASSERT_EQ(tracks.size(), 1u) << id;
    EXPECT_EQ(std::vector<int64_t>(tracks[0].times.begin(), tracks[0].times.end()), expected[id])
        << id;
    // The id inside the record is checked besides the times, so a record stored under another
    // track's time would be noticed.
    for (const InstanceLifetime& record : tracks[0].records) EXPECT_EQ(record.instance_id, id);
  }
}

TEST_F(CraftedStreamTest, LabelWhosePayloadCannotBeReadIsLeftOutAndReported) {
  // Three label tracks of user 1: the first gets no payload, the second a matching one, and the
  // third one of 2 bytes under a label that names a far greater length.
  const auto labels = testing::description("entity", "label", 1, 16, 4, 1);
  const auto other = testing::description("entity", "label", 2, 16, 5, 1);
  const auto lying = testing::description("entity", "label", 3, 16, 6, 1);
  testing::RecordingBuilder builder;
  builder.descriptors({labels, other, lying})
      .array(labels.handle, {10}, label_slot(4, 5))  // no payload at all
      .payload(other.handle, 10, 0, {'l', 'i', 'd', 0}, false)
      .array(other.handle, {10}, label_slot(5, 4))
      .payload(lying.handle, 10, 0, {'x', 0}, false)
      .array(lying.handle, {10}, label_slot(6, 0xFFFFFFF0))  // far longer than stored
      .end();
  const auto core = reader_of(builder);
  ASSERT_TRUE(core->read_incremental().ok());
  // A multiset compares the messages and how often they occur, but not their order.
  std::multiset<std::string> errors;
  const auto found = core->latest_entity_labels(
      arena_, 1, kAll, [&](const Error& error) { errors.insert(error.message()); });
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].meta.entity, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(found[0].label.data())), "lid");
  EXPECT_EQ(errors, (std::multiset<std::string>{
                        "No payload header found for query.",
                        "The supplied buffer did not match the payload to obtain."}));
  // Nothing of the lying length was allocated.
  EXPECT_LT(arena_.latest_chunk_used(), size_t{1} << 16);
}

// The labels are read in the order of their times, but the result and the
// errors come in the order of the latest-per-track entries, whatever the
// times: here they fall as the entities rise (two entities share each
// time), and every third label cannot be read (alternately without a payload
// and with a payload of another length, so that the order of the errors
// shows).
TEST_F(CraftedStreamTest, LabelsAndTheirErrorsComeInTheOrderOfTheEntries) {
  constexpr uint64_t kLabels = 30;
  std::vector<DescriptorRecord> descriptions;
  for (uint64_t entity = 0; entity < kLabels; ++entity) {
    descriptions.push_back(
        testing::description("entity", "label", static_cast<uint32_t>(entity + 1), 16, entity, 1));
  }
  // Integer division pairs the entities: 1 and 2 both get (29 / 2) * 10 = (28 / 2) * 10 = 140.
  // Entity 0 has the latest time, 150, and entity 29 the earliest, 0.
  const auto time_of = [&](uint64_t entity) {
    return static_cast<int64_t>((kLabels - entity) / 2) * 10;
  };
  // Three bytes with a letter of the entity's own, so a label that received a neighbour's payload
  // would show.
  const auto text_of = [](uint64_t entity) {
    return Bytes{'e', static_cast<uint8_t>('a' + entity), 0};
  };
  testing::RecordingBuilder builder;
  builder.descriptors(descriptions);
  // The test looks at n before lowering it, so the loop visits 29 down to 0 without the unsigned
  // counter wrapping.
  for (uint64_t n = kLabels; n-- > 0;) {  // the payloads in the order of their times
    const uint64_t entity = n;
    const TrackHandle handle = descriptions[entity].handle;
    if (entity % 6 != 1) builder.payload(handle, time_of(entity), 0, text_of(entity), false);
    // Entities 4, 10, 16, 22 and 28 name 7 bytes where 3 are stored. Entities 1, 7, 13, 19 and 25
    // got no payload above. That makes ten labels that cannot be read.
    const uint32_t length = entity % 6 == 4 ? 7 : 3;
    builder.array(handle, {time_of(entity)}, label_slot(entity, length));
  }
  builder.end();
  const auto core = reader_of(builder);
  ASSERT_TRUE(core->read_incremental().ok());

  std::vector<uint64_t> expected_entities;
  std::vector<std::string> expected_errors;
  // The expected order is taken from the entries query itself, so the test assumes nothing about
  // how tracks are ordered. The arena is not reset before the labels are read, which keeps these
  // entries valid.
  const auto entries = query_latest_per_track(core->cache<EntityLabelID>(), arena_, kAll, 1);
  for (const EntityLabelID& meta : entries.records) {
    if (meta.entity % 6 == 1) {
      expected_errors.push_back("No payload header found for query.");
    } else if (meta.entity % 6 == 4) {
      expected_errors.push_back("The supplied buffer did not match the payload to obtain.");
    } else {
      expected_entities.push_back(meta.entity);
    }
  }
  std::vector<std::string> errors;
  const auto labels = core->latest_entity_labels(
      arena_, 1, kAll, [&](const Error& error) { errors.push_back(error.message()); });
  std::vector<uint64_t> entities;
  for (const LabelElement& label : labels) {
    entities.push_back(label.meta.entity);
    EXPECT_EQ(Bytes(label.label.begin(), label.label.end()), text_of(label.meta.entity));
  }
  EXPECT_EQ(entities, expected_entities);
  EXPECT_EQ(errors, expected_errors);
  // 30 labels less the 10 unreadable ones. The fixed number also keeps the comparisons above from
  // passing on two empty lists.
  EXPECT_EQ(entities.size(), 20u);
}

}  // namespace
}  // namespace tamsil
