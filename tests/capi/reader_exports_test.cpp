// The reader's exports through the shared library: the latest-value queries,
// users, tracked data, track times and the well-known tracks of a session
// recorded with the writer's exports and read back; a reader's life from its
// connector to its destroy, null handles, and a reader over a socket writer.
#include <gtest/gtest.h>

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
#include "capi/support/reader_session.hpp"
#include "capi/support/recorded_writes.hpp"
#include "support/os_support.hpp"
#include "tamsil.h"

namespace {

using namespace tamsil_test;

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
  // The shape of R is told by its members at compile time: a `times` slice beside a `values`
  // slice, an option with `is_some`, or, failing both, a plain slice with `len` and `data`.
  // Branches not taken are discarded, so each may use members the other shapes lack. T can't be
  // deduced from R and must be given by the caller.
  std::vector<Timed<T>> out;
  if constexpr (requires { result.times; }) {
    // EXPECT and not ASSERT here and below, because gtest's fatal assertions return void and this
    // function returns a vector.
    EXPECT_EQ(result.times.len, result.values.len);
    for (uint64_t i = 0; i < result.values.len; ++i) {
      out.push_back({result.times.data[i], result.values.data[i]});
    }
  } else if constexpr (requires { result.is_some; }) {
    // The flag is an integer, so a value other than 0 and 1 is possible and counts as a failure.
    // Only exactly 1 yields an entry.
    EXPECT_LE(result.is_some, 1);
    if (result.is_some == 1) {
      out.push_back({result.t.time, result.t.value});
    } else {  // absent: every field zero
      // An absent option must still be filled in: time 0 and a value equal to a value-initialised
      // T, not leftovers from some earlier record.
      EXPECT_EQ(result.t.time, 0);
      EXPECT_TRUE(same(result.t.value, T{}));
    }
  } else {
    for (uint64_t i = 0; i < result.len; ++i) out.push_back({-1, result.data[i]});
  }
  return out;
}

// One latest-value export with its record and result types hidden behind a std::function, so that
// exports of different signatures fit in one vector and run through the same loops.
struct LatestRow {
  const char* name;
  // Checks the export's answer for `meta`: the records of `user` at step
  // `expected` of kTimes, or nothing when `expected` is -1.
  std::function<void(WorldReader*, UserInTimeRange meta, int expected)> check;
};

// T comes from the Step field and R from the export's return type, so a table entry needs no
// explicit types. noexcept is part of a function pointer's type, so an export declared without it
// would not match this parameter and the table would not compile.
template <class T, class R>
LatestRow row(const char* name, R (*query)(WorldReader*, UserInTimeRange) noexcept,
              T Step::*field) {
  // The lambda lives on in the returned row after this function has ended, so it must copy `query`
  // and `field`; captured references would dangle.
  return {name, [=](WorldReader* reader, UserInTimeRange meta, int expected) {
            const std::vector<Timed<T>> got = entries<T>(query(reader, meta));
            // This has to come before kTimes and step() are used, since -1 is a marker for
            // "nothing" and not an index.
            if (expected < 0) {
              EXPECT_TRUE(got.empty()) << got.size() << " entries";
              return;
            }
            // Exactly one entry is right even when the range covers both steps, as these exports
            // give the latest record and not a history. A failed ASSERT returns from this lambda
            // only, which keeps got[0] from being read on an empty vector while the caller's loop
            // goes on to its next row.
            ASSERT_EQ(got.size(), 1u);
            // A time of -1 is the mark entries() sets for plain slices, which carry no times. For
            // them the value alone shows which step was returned.
            if (got[0].time != -1) {
              EXPECT_EQ(got[0].time, kTimes[expected]);
            }
            EXPECT_TRUE(same(got[0].value, step(expected).*field));
          }};
}

// Each row pairs an export with the Step field that its answer is compared with. The table drives
// the range test, the test of a reader that has not read, and the null-reader test, so an export
// added here is covered by all three.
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

// Runs every row of the table against every range: 20 exports by 10 ranges, 200 checks on one
// reader.
TEST_F(ReaderExports, EveryLatestValueExportReturnsItsOwnRecordsForEachRange) {
  // `expected` is an index into kTimes, whose steps lie at 10 and 20. Both ends of a range count:
  // {10, 10} finds step 0 and {20, 20} finds step 1. {0, 15} reaches only time 10, so step 0 is
  // the answer. {11, 19} holds no step and gives nothing; the value from time 10 is not carried
  // forward into it.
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
      // The trace names the export and the range in a failure message, as the failing line inside
      // the shared lambda would be the same for all of them.
      SCOPED_TRACE(std::string(r.name) + ", " + range.what);
      r.check(reader, range.meta, range.expected);
    }
  }
  // Empty, reversed and unknown-user queries are ordinary questions with an empty answer, so none
  // of them may write a log line.
  EXPECT_TRUE(log_.drain().empty());
}

// The same user and range give step 1 in the test above. The empty answers here therefore come
// from the missing read and not from the query.
TEST_F(ReaderExports, AReaderThatHasNotReadAnswersEveryQueryWithNothing) {
  WorldReader* reader = session(/*read=*/false);
  ASSERT_NE(reader, nullptr);
  // Set before the first query, so that a report from any of them would show up in the check of
  // CallbackCalls::first at the end.
  world_reader_set_error_callback(reader, CallbackCalls::to_first, nullptr);
  for (const LatestRow& r : latest_rows()) {
    SCOPED_TRACE(r.name);
    r.check(reader, UserInTimeRange{kUser, 0, 1000}, -1);
  }
  const UserInTimeRange all{kUser, 0, 2000};
  EXPECT_EQ(world_reader_list_users(reader).len, 0u);
  EXPECT_EQ(world_reader_tracked_data(reader, kUser).len, 0u);
  // Meshes and entity labels have no row in latest_rows(), so they are called on their own, here
  // and in the null-reader test.
  EXPECT_EQ(world_reader_latest_meshes_for(reader, all).len, 0u);
  EXPECT_EQ(world_reader_latest_entity_labels_for(reader, all).len, 0u);
  EXPECT_EQ(world_reader_image(reader, all, kImageTrack).len, 0u);
  EXPECT_EQ(world_reader_video_frames(reader, UserAtTime{kUser, 2000}, VideoTrack_RenderedGame).len,
            0u);
  EXPECT_EQ(
      world_reader_video_frame_single_only(reader, UserAtTime{kUser, 2000}, VideoTrack_RenderedGame)
          .is_some,
      0);
  EXPECT_TRUE(CallbackCalls::first.empty());
  EXPECT_TRUE(log_.drain().empty());
}

// Uses a user with stereo views but neither projections nor a camera pose. For kUser, who has them
// all, a query that fell back on a neighbouring kind would have its own data to return and the
// fallback would stay hidden.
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
  // Compared as a set, because the order in which users are listed is not part of what is checked.
  const Sliceu64 users = world_reader_list_users(reader);
  EXPECT_EQ(std::set<uint64_t>(users.data, users.data + users.len),
            (std::set<uint64_t>{kUser, kViewsOnlyUser}));

  // Compared as a vector, so the order of the kinds counts as well as their presence. A change in
  // the listing order fails here even if no kind is lost.
  const SliceTrackedData tracked = world_reader_tracked_data(reader, kUser);
  EXPECT_EQ(std::vector<TrackedData>(tracked.data, tracked.data + tracked.len),
            (std::vector<TrackedData>{TrackedData_CameraPose,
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
                                      TrackedData_Videos}));
  const SliceTrackedData other = world_reader_tracked_data(reader, kViewsOnlyUser);
  EXPECT_EQ(std::vector<TrackedData>(other.data, other.data + other.len),
            (std::vector<TrackedData>{TrackedData_StereoViews, TrackedData_Objects}));
  EXPECT_EQ(world_reader_tracked_data(reader, kNoDataUser).len, 0u);

  // Empty times have several causes here. Videos is in kUser's list above, yet its track times
  // come back empty. 99 is a kind outside the expected list and must be answered with nothing.
  // kViewsOnlyUser has no projections, and kNoDataUser has no data at all.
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
    // Building the vector from an empty slice works even if its data pointer is null, since adding
    // 0 to a null pointer is defined in C++.
    EXPECT_EQ(std::vector<int64_t>(times.data, times.data + times.len), c.times);
  }

  // The recording's span takes in the video frames: it starts at the first step, 10, and ends at
  // the last video time, although track_times gives no times for videos.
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

  // The lookup needs both the handle and the user to match; the last check of this test asks for
  // the same handle under another user and gets nothing.
  const SliceTrackedWellKnownInfo info =
      world_reader_tracked_well_knowns_info(reader, generic_, kUser);
  ASSERT_EQ(info.len, 1u);
  EXPECT_STREQ(info.data[0].cls, "custom");
  EXPECT_STREQ(info.data[0].prop, "value");
  EXPECT_EQ(info.data[0].entity, kGenericEntity);
  EXPECT_EQ(info.data[0].user, kUser);

  // Every field of the handle counts.
  TrackHandle other_id = generic_, other_size = generic_, flagged = generic_;
  // Each copy differs from generic_ in a single field. A lookup that ignored that field would
  // still find the track and return one entry instead of none.
  other_id.id += 100;
  other_size.size_of = 8;
  flagged._unused1 = 1;
  for (const TrackHandle& handle : {other_id, other_size, flagged}) {
    EXPECT_EQ(world_reader_tracked_well_knowns_info(reader, handle, kUser).len, 0u);
  }
  EXPECT_EQ(world_reader_tracked_well_knowns_info(reader, generic_, kViewsOnlyUser).len, 0u);
}

// The names come back as C strings, which end at the first NUL, so "cu\0tom" could only be
// returned cut to "cu". Such an entry is dropped as a whole, and its neighbours keep their
// recorded order.
TEST_F(ReaderExports, ATrackNameWithANulIsLeftOutReportedAndTheOthersReturned) {
  using namespace std::string_literals;
  const TrackHandle handle{4, 0, 0, 7};
  // Takes std::string, and the calls below use the s suffix, because both keep the full length:
  // "cu\0tom"s has 6 characters, while a plain literal would be cut at the NUL. All four tracks
  // share one handle and user, so a single query covers them.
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
  // Only the address of ctx matters: the callback has to be handed this same pointer back.
  int ctx = 0;
  world_reader_set_error_callback(reader_, CallbackCalls::to_first, &ctx);
  // Clears what opening the file may have logged, so that the lines counted below come from the
  // query alone.
  log_.drain();

  const SliceTrackedWellKnownInfo info =
      world_reader_tracked_well_knowns_info(reader_, handle, kUser);
  // Four descriptors less the two with a NUL, one in the class and one in the property. The ASSERT
  // also guards the reads of data[0] and data[1].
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
  // The callback hears of the same two entries as the log, each time with Error_Error and the
  // context pointer given at registration.
  EXPECT_EQ(CallbackCalls::first, (std::vector<std::pair<Error, void*>>(2, {Error_Error, &ctx})));
  // The list without names has every entry.
  EXPECT_EQ(world_reader_tracked_well_knowns(reader_, kUser).len, 4u);
}

// ---------------------------------------------------------------------------
// Handles

template <class Handle>
Handle* not_null() {
  // A pointer that is not null and points at no object, so it must not be dereferenced. Out
  // parameters start with it so that a later nullptr can only have been written by the export.
  return reinterpret_cast<Handle*>(uintptr_t{0x10});
}

TEST_F(ReaderExports, AConnectorGivesItsRecordingToOneReader) {
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_file(&connector, path_.c_str()), Error_Ok);
  // Refused calls leave the connector its recording.
  WorldReader* refused = not_null<WorldReader>();
  // The out parameter is set to null even when the call is refused for its connector.
  EXPECT_EQ(world_reader_from_connector(&refused, nullptr), Error_NullPointerPassed);
  EXPECT_EQ(refused, nullptr);
  // The connector is valid here and only the out parameter is null. The successful call that
  // follows proves that the recording was not used up by this one.
  EXPECT_EQ(world_reader_from_connector(nullptr, connector), Error_NullPointerPassed);

  ASSERT_EQ(world_reader_from_connector(&reader_, connector), Error_Ok);
  ASSERT_NE(reader_, nullptr);
  WorldReader* second = not_null<WorldReader>();
  // The first success took the recording out of the connector, so a second reader gets an error, a
  // null out parameter and a log line.
  EXPECT_EQ(world_reader_from_connector(&second, connector), Error_Error);
  EXPECT_EQ(second, nullptr);
  // The whole list is compared, which also shows that the two refusals for null pointers above
  // logged no error.
  EXPECT_EQ(log_.messages_at(LogLevel_Error),
            (std::vector<std::string>{
                "Error in (world_reader_from_connector): No recording available."}));
  // The compatibility check needs the recording too, so it has to be made before a reader takes
  // it.
  EXPECT_EQ(world_connector_check_compatible(connector), Error_Error);
  // Holds only the newest message: the line checked above was handed out by that call and is not
  // returned again.
  EXPECT_EQ(log_.messages_at(LogLevel_Error),
            (std::vector<std::string>{
                "Error in (world_connector_check_compatible): No recording contained"}));
  // Giving up its recording does not free the connector; the caller still has to destroy it.
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);

  // The reader outlives the connector.
  EXPECT_EQ(world_reader_read_incremental(reader_), Error_Ok);
  // The users appear only after the read just above, which was made with the connector already
  // destroyed.
  EXPECT_EQ(world_reader_list_users(reader_).len, 2u);
}

TEST_F(ReaderExports, DestroyTwiceGivesOkThenNullPointerPassedWithoutALogLine) {
  WorldReader* reader = open(path_);
  ASSERT_NE(reader, nullptr);
  // Destroy takes the address of the handle and sets the handle to null. This is what turns the
  // second call into a null-pointer case instead of a double free.
  EXPECT_EQ(world_reader_destroy(&reader), Error_Ok);
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(world_reader_destroy(&reader), Error_NullPointerPassed);
  // A null address is a different case from the address of a null handle above, and gives the same
  // code.
  EXPECT_EQ(world_reader_destroy(nullptr), Error_NullPointerPassed);
  EXPECT_TRUE(log_.drain().empty());
}

TEST_F(ReaderExports, NullReadersGiveNullPointerPassedOrEmptyResults) {
  const UserInTimeRange all{kUser, 0, 1000};
  const UserAtTime at{kUser, 1020};
  EXPECT_EQ(world_reader_read_incremental(nullptr), Error_NullPointerPassed);
  // No result to check: the call has to return without crashing, and the callback must stay
  // uncalled to the end of the test.
  world_reader_set_error_callback(nullptr, CallbackCalls::to_first, nullptr);
  for (const LatestRow& r : latest_rows()) {
    SCOPED_TRACE(r.name);
    // For exports that return an option this also checks, through entries(), that the absent
    // record is all zero.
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
  // The frame type is fixed even when no descriptor is present, so a caller that reads it gets a
  // defined value.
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
  // Destroyed before the first sample is written, so all that arrives later reaches reader_
  // without the connector.
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);

  const Step s = step(0);
  ASSERT_EQ(world_writer_headset_camera(writer, UserAtTime{kUser, 10}, &s.camera), Error_Ok);
  // The camera pose is written before the gaze. The loop below waits for the gaze only, and the
  // camera is then expected to be there without a wait of its own.
  ASSERT_EQ(world_writer_gaze_combined(writer, UserAtTime{kUser, 10}, &s.combined), Error_Ok);
  // The writer's socket acts on its writes and flushes; the reader takes what
  // has arrived on each pass. At most 2 s.
  OptionTimeValueCombinedGaze gaze{};
  // Stops at the first gaze record. Without one it makes 200 passes with a pause of 10 ms each,
  // which gives the 2 s, and the ASSERT after the loop then fails instead of the test hanging.
  for (int i = 0; i < 200 && gaze.is_some == 0; ++i) {
    // One thread drives both ends, so each pass has to serve the writer's socket first and then
    // let the reader collect.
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
  // Destroyed here while the writer still exists, so the reader's end closes first. The call also
  // sets reader_ to null.
  EXPECT_EQ(world_reader_destroy(&reader_), Error_Ok);
  EXPECT_EQ(world_writer_destroy(&writer), Error_Ok);
}

}  // namespace
