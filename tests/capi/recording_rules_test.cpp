// Two rules a caller meets through the exports: time stamps never go back on
// a track, and a recording stacked from several files answers as one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "capi/support/log_capture.hpp"
#include "tamsil.h"

namespace {

namespace fs = std::filesystem;
using tamsil_test::LogCapture;

// Owner of the tracks in these tests, apart from the one test that adds a user 2 to show that
// tracks of different users stay apart.
constexpr uint64_t kUser = 1;

// Builds the full text of a refusal, so the tests compare whole messages and a change of wording
// fails them. went_back(200, 300) gives "Time stamp 200 is earlier than 300, the latest time
// already stored on this track".
std::string went_back(int64_t time, int64_t last) {
  return "Time stamp " + std::to_string(time) + " is earlier than " + std::to_string(last) +
         ", the latest time already stored on this track";
}

// Puts x into the origin and keeps the direction fixed. Callers pass the time as x, so a sample
// that is read back shows which call stored it.
CombinedGaze gaze(float x) { return CombinedGaze{{{x, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}}; }

VideoFrameDescriptor video_frame(FrameType type, uint32_t id, int64_t time) {
  VideoFrameDescriptor frame{};
  frame.track = VideoTrack_RenderedGame;
  frame.format = VideoFormat_CommonVideoH264v1;
  frame.dimensions = {4, 4};
  frame.common_meta.frame_type = type;
  frame.common_meta.frame_id = id;
  frame.common_meta.rendered_time = time;
  // A dependent frame names frame 1 whatever its own id is, so a test must store a key frame with
  // id 1 before it. Other frame types keep the zeroed option.
  if (type == FrameType_DependsOnPrior) frame.common_meta.depends_on = Optionu32{1, 1};
  return frame;
}

// An F32 track with 4-byte elements. Writing and looking up use the same names, entity 0 and user,
// so a change here must be repeated in the lookups.
Descriptor heart_rate() {
  return Descriptor{"physio", "heart_rate", 0, kUser, 4, WellKnownType_F32};
}

// Gives each test a directory of its own and at most one open reader. A test records files with
// record(), then opens them with read_file() or read_stacked(); both leave the reader in reader_,
// which the fixture owns and TearDown destroys.
class RecordingRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps simultaneous runs of the same test apart, and the test's name tells
    // whose directory it is.
    dir_ = fs::temp_directory_path() /
           ("tamsil_rules_" + std::to_string(std::random_device()()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The reader goes before the directory that holds its files. The removal reports through an
    // error code, so a leftover file neither throws nor fails the test.
    if (reader_ != nullptr) world_reader_destroy(&reader_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Records `body` into the file `name` of the test's directory.
  std::string record(const std::string& name, const std::function<void(WorldWriter*)>& body) {
    const std::string path = (dir_ / name).string();
    WorldWriter* writer = nullptr;
    EXPECT_EQ(world_writer_from_uri(&writer, path.c_str()), Error_Ok);
    // An ASSERT that fails inside the body leaves only the body: the writer is still destroyed
    // below and the path still returned. The test then goes on to its read-back checks.
    body(writer);
    // Destroying the writer before returning means that a reader opens a file that no writer is
    // still working on.
    EXPECT_EQ(world_writer_destroy(&writer), Error_Ok);
    return path;
  }

  // A reader that has read the files stacked in this order.
  WorldReader* read_stacked(const std::vector<std::string>& paths) {
    MultipleFiles* files = nullptr;
    EXPECT_EQ(multiple_files_new(&files), Error_Ok);
    for (const std::string& path : paths) {
      EXPECT_EQ(multiple_files_add_file(files, path.c_str()), Error_Ok);
    }
    WorldConnector* connector = nullptr;
    EXPECT_EQ(world_connector_from_multiple_files(&connector, files), Error_Ok);
    // The list is needed only to make the connector. It is gone before the reader is created and
    // reads.
    EXPECT_EQ(multiple_files_destroy(&files), Error_Ok);
    return take_over(connector);
  }

  WorldReader* read_file(const std::string& path) {
    WorldConnector* connector = nullptr;
    EXPECT_EQ(world_connector_from_file(&connector, path.c_str()), Error_Ok);
    return take_over(connector);
  }

  fs::path dir_;
  WorldReader* reader_ = nullptr;

 private:
  // Shared end of both open helpers: it makes the reader, destroys the connector and does the one
  // read that the queries rely on. It overwrites reader_ without looking at it, so a test that
  // opens a second reader must destroy the first one beforehand.
  WorldReader* take_over(WorldConnector* connector) {
    EXPECT_EQ(world_reader_from_connector(&reader_, connector), Error_Ok);
    EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
    EXPECT_EQ(world_reader_read_incremental(reader_), Error_Ok);
    return reader_;
  }
};

// ---------------------------------------------------------------------------
// Time stamps

// A storing call on one track: `store(writer, time)` returns the export's code.
struct BackwardsCase {
  // Serves as the trace label and as the name expected in the logged message, so it must match the
  // export exactly.
  const char* export_name;
  std::function<Error(WorldWriter*, int64_t)> store;
};

// Runs the same sequence on four kinds of track: 100 and 300 are stored, 200 is refused, and 300
// is stored again. The file is then read back to show that the refused 200 left no trace in any of
// the four.
TEST_F(RecordingRules, ATimeBeforeTheTracksLatestIsRefusedWithItsMessageAndStoresNothing) {
  const Descriptor generic = heart_rate();
  const char label[] = "lamp";
  const uint8_t packet[3] = {1, 2, 3};
  // Filled in only once the recording starts, after the case table is built. The generic case
  // therefore captures it by reference; a copy would keep the zeroed handle.
  TrackHandle generic_track{};
  const BackwardsCase cases[] = {
      {"world_writer_gaze_combined",
       [](WorldWriter* w, int64_t t) {
         const CombinedGaze g = gaze(static_cast<float>(t));
         return world_writer_gaze_combined(w, UserAtTime{kUser, t}, &g);
       }},
      {"world_writer_entity_label",
       [&](WorldWriter* w, int64_t t) {
         return world_writer_entity_label(w, UserAtTime{kUser, t}, EntityLabelID{9, 0}, label);
       }},
      {"world_writer_generic_data",
       [&](WorldWriter* w, int64_t t) {
         // The value equals the time, so the read-back can check that times and values are still
         // paired.
         const float value = static_cast<float>(t);
         return world_writer_generic_data(w, generic_track, Slicei64{&t, 1}, &value);
       }},
      {"world_writer_video_frame",
       [&](WorldWriter* w, int64_t t) {
         // Every call stores id 2 depending on frame 1, which is the key frame stored at 50 before
         // the cases run.
         const VideoFrameDescriptor frame = video_frame(FrameType_DependsOnPrior, 2, t);
         return world_writer_video_frame(w, kUser, &frame, Sliceu8{packet, 3});
       }},
  };
  // Has to exist before the first refused call, because it sets the level at which errors are
  // recorded.
  LogCapture log(LogLevel_Error);
  const std::string path = record("backwards.tamsil", [&](WorldWriter* w) {
    ASSERT_EQ(world_writer_generic_descriptor(w, generic, &generic_track), Error_Ok);
    const VideoFrameDescriptor init = video_frame(FrameType_Init, 0, 0);
    // The Init packet at 0 and the key frame at 50 lie before the first case time of 100, so the
    // video case starts without breaking the rule it tests.
    const VideoFrameDescriptor key = video_frame(FrameType_KeyFrame, 1, 50);
    ASSERT_EQ(world_writer_video_frame(w, kUser, &init, Sliceu8{packet, 3}), Error_Ok);
    ASSERT_EQ(world_writer_video_frame(w, kUser, &key, Sliceu8{packet, 3}), Error_Ok);
    for (const BackwardsCase& c : cases) {
      SCOPED_TRACE(c.export_name);
      EXPECT_EQ(c.store(w, 100), Error_Ok);
      EXPECT_EQ(c.store(w, 300), Error_Ok);
      // A flush between them: the rule holds across flushes.
      EXPECT_EQ(world_writer_flush(w), Error_Ok);
      EXPECT_EQ(c.store(w, 200), Error_Error);
      // Reading the messages empties the queue, so the list holds this case's record alone. An
      // error logged by one of the accepted calls would make the list longer and fail here too.
      EXPECT_EQ(log.messages_at(LogLevel_Error),
                (std::vector<std::string>{std::string("Error in (") + c.export_name +
                                          "): " + went_back(200, 300)}));
      EXPECT_EQ(c.store(w, 300), Error_Ok) << "an equal time stays allowed";
    }
  });

  WorldReader* reader = read_file(path);
  const UserInTimeRange all{kUser, INT64_MIN, INT64_MAX};
  const OptionTimeValueCombinedGaze latest = world_reader_latest_gaze_combined_for(reader, all);
  ASSERT_EQ(latest.is_some, 1);
  EXPECT_EQ(latest.t.time, 300);
  // Three stores succeeded, at 100, 300 and 300, but this list is expected to name 300 once. The
  // generic track below gives both samples at 300.
  const Slicei64 gaze_times = world_reader_track_times(reader, kUser, TrackedData_GazeCombined);
  EXPECT_EQ(std::vector<int64_t>(gaze_times.data, gaze_times.data + gaze_times.len),
            (std::vector<int64_t>{100, 300}));

  TrackHandle found{};
  ASSERT_EQ(world_reader_generic_descriptor(reader, "physio", "heart_rate", 0, kUser, &found),
            Error_Ok);
  // Four slots for three expected samples: the last must keep its zero, which shows that nothing
  // beyond 100, 300 and 300 was returned.
  int64_t times[4] = {};
  float values[4] = {};
  ASSERT_EQ(
      world_reader_generic_data(reader, found, INT64_MIN, INT64_MAX, SliceMuti64{times, 4}, values),
      Error_Ok);
  EXPECT_EQ(std::vector<int64_t>(times, times + 4), (std::vector<int64_t>{100, 300, 300, 0}));
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{100, 300, 300}));

  // The window from 150 to 250 leaves out the stored labels at 100 and 300, so only the refused
  // call could supply one.
  const SliceEntityLabel labels =
      world_reader_latest_entity_labels_for(reader, UserInTimeRange{kUser, 150, 250});
  EXPECT_EQ(labels.len, 0u) << "the refused label at 200 left no payload behind";

  // At 250 the frame at 300 is still to come. Had the refused frame at 200 been stored, there
  // would be three frames here instead of two.
  const SliceVideoFrame frames =
      world_reader_video_frames(reader, UserAtTime{kUser, 250}, VideoTrack_RenderedGame);
  ASSERT_EQ(frames.len, 2u) << "the key frame at 50 and the frame at 100";
  EXPECT_EQ(frames.data[1].meta.common_meta.rendered_time, 100);
}

// The track is empty when the bad batch arrives, so the step back lies inside the batch itself: 20
// follows 30. The rule covers neighbours in one call as well as times stored earlier.
TEST_F(RecordingRules, AGenericBatchThatGoesBackIsRefusedWhole) {
  LogCapture log(LogLevel_Error);
  const std::string path = record("batch.tamsil", [&](WorldWriter* w) {
    TrackHandle track{};
    ASSERT_EQ(world_writer_generic_descriptor(w, heart_rate(), &track), Error_Ok);
    const int64_t bad[3] = {10, 30, 20};
    // Starts at 10, so it would be refused if the 30 of the bad batch still counted as the latest
    // time. The repeated 20 shows that equal times may stand in one batch.
    const int64_t good[3] = {10, 20, 20};
    const float values[3] = {1, 2, 3};
    EXPECT_EQ(world_writer_generic_data(w, track, Slicei64{bad, 3}, values), Error_Error);
    EXPECT_EQ(
        log.messages_at(LogLevel_Error),
        (std::vector<std::string>{"Error in (world_writer_generic_data): " + went_back(20, 30)}));
    EXPECT_EQ(world_writer_generic_data(w, track, Slicei64{good, 3}, values), Error_Ok);
  });
  WorldReader* reader = read_file(path);
  TrackHandle found{};
  ASSERT_EQ(world_reader_generic_descriptor(reader, "physio", "heart_rate", 0, kUser, &found),
            Error_Ok);
  uint32_t count = 0;
  ASSERT_EQ(world_reader_generic_count(reader, found, INT64_MIN, INT64_MAX, &count), Error_Ok);
  // Only the good batch counts. If 10 and 30 had been kept from the refused one, the count would
  // be 5.
  EXPECT_EQ(count, 3u);
}

// The smallest and the largest i64 are times like any other: both are
// stored and found, and the recording's duration saturates at the largest
// i64 instead of wrapping, from a file and from stacked files alike.
TEST_F(RecordingRules, TheExtremeTimesAreStoredAndTheDurationSaturates) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Returns a recording body for one time, usable as the whole of a file or called inside another
  // body. The inner lambda copies the time because it outlives this call. The lowest time gets
  // frame number 1 and the highest gets 2, so the queries can tell them apart.
  const auto store = [](int64_t time) {
    return [time](WorldWriter* w) {
      const uint32_t frame = time < 0 ? 1 : 2;
      EXPECT_EQ(world_writer_frame_number(w, UserAtTime{kUser, time}, &frame), Error_Ok);
    };
  };
  const std::string both = record("both.tamsil", [&](WorldWriter* w) {
    // The lowest time must come first, since both go onto one track.
    store(kMin)(w);
    store(kMax)(w);
  });
  const std::string low = record("low.tamsil", store(kMin));
  const std::string high = record("high.tamsil", store(kMax));
  for (const bool stacked : {false, true}) {
    SCOPED_TRACE(stacked ? "stacked" : "one file");
    WorldReader* reader = stacked ? read_stacked({low, high}) : read_file(both);
    const RecordingInformation info = world_reader_recording_information(reader);
    EXPECT_EQ(info.first, kMin);
    EXPECT_EQ(info.last, kMax);
    // The true distance is 2^64 - 1, about twice what an i64 can hold, so the largest i64 is
    // expected in its place.
    EXPECT_EQ(info.duration, kMax);
    const Slicei64 times = world_reader_track_times(reader, kUser, TrackedData_FrameNumber);
    EXPECT_EQ(std::vector<int64_t>(times.data, times.data + times.len),
              (std::vector<int64_t>{kMin, kMax}));
    const TimesValuesu32 latest =
        world_reader_latest_frame_numbers_for(reader, UserInTimeRange{kUser, kMin, kMax});
    ASSERT_EQ(latest.values.len, 1u);
    EXPECT_EQ(latest.times.data[0], kMax);
    EXPECT_EQ(latest.values.data[0], 2u);
    // A range whose two ends are both the lowest time still finds the sample there, so both ends
    // belong to the range.
    const TimesValuesu32 earliest =
        world_reader_latest_frame_numbers_for(reader, UserInTimeRange{kUser, kMin, kMin});
    ASSERT_EQ(earliest.values.len, 1u);
    EXPECT_EQ(earliest.values.data[0], 1u);
    // The next round opens another reader into reader_. After the last round TearDown tests the
    // same pointer, so this relies on the call clearing it through its address.
    world_reader_destroy(&reader_);
  }
}

// ---------------------------------------------------------------------------
// Stacked recordings

// One file of a session: heart rate, combined gaze and a label at each time.
std::function<void(WorldWriter*)> session_part(std::vector<int64_t> times) {
  // The times are copied into the returned function, which runs after this parameter is gone.
  return [times](WorldWriter* w) {
    TrackHandle track{};
    ASSERT_EQ(world_writer_generic_descriptor(w, heart_rate(), &track), Error_Ok);
    for (const int64_t t : times) {
      // A tenth of the time, so 25 is stored as 2.5. The read-back repeats the same expression,
      // which is why it can compare floats for equality.
      const float rate = static_cast<float>(t) / 10.0f;
      ASSERT_EQ(world_writer_generic_data(w, track, Slicei64{&t, 1}, &rate), Error_Ok);
      const CombinedGaze g = gaze(static_cast<float>(t));
      ASSERT_EQ(world_writer_gaze_combined(w, UserAtTime{kUser, t}, &g), Error_Ok);
      const std::string label = "at " + std::to_string(t);
      ASSERT_EQ(
          world_writer_entity_label(w, UserAtTime{kUser, t}, EntityLabelID{5, 0}, label.c_str()),
          Error_Ok);
    }
  };
}

// Consecutive times, one apart: times_from(30, 30) runs from 30 to 59.
std::vector<int64_t> times_from(int64_t first, int count) {
  std::vector<int64_t> times;
  for (int i = 0; i < count; ++i) times.push_back(first + i);
  return times;
}

// Two files describe the same heart rate track, one with times 0 to 29 and the other with 30 to
// 59. Opened together, they must give one handle, one listing and 60 samples in order, whichever
// of the two ways of opening is used.
TEST_F(RecordingRules, IdenticallyDescribedTracksOfStackedFilesAreOneTrack) {
  const std::vector<int64_t> first = times_from(0, 30);
  const std::vector<int64_t> second = times_from(30, 30);
  const std::string a = record("part1.tamsil", session_part(first));
  const std::string b = record("part2.tamsil", session_part(second));
  // A stacked list, and a recording with its companion file.
  const std::string companion = (dir_ / "part1.x").string();
  // The copy has the first file's name with the ending .x. The second case opens only
  // part1.tamsil, so it reaches 60 samples only if this companion is read along with it.
  fs::copy_file(b, companion);
  struct Case {
    const char* name;
    std::function<WorldReader*()> open;
  };
  const Case cases[] = {
      {"stacked",
       [&] {
         return read_stacked({a, b});
       }},
      {"with companion", [&] { return read_file(a); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing is open in the first round. Later rounds must let go of the previous reader before
    // reader_ is overwritten.
    if (reader_ != nullptr) world_reader_destroy(&reader_);
    WorldReader* reader = c.open();

    const SliceWellKnownTypedTrack listed = world_reader_tracked_well_knowns(reader, kUser);
    ASSERT_EQ(listed.len, 1u) << "one track, listed once";
    const TrackHandle listed_handle = listed.data[0].track_handle;
    TrackHandle handle{};
    ASSERT_EQ(world_reader_generic_descriptor(reader, "physio", "heart_rate", 0, kUser, &handle),
              Error_Ok);
    // The listing and the lookup by description must lead to the same track.
    EXPECT_EQ(handle.id, listed_handle.id);
    const SliceTrackedWellKnownInfo info =
        world_reader_tracked_well_knowns_info(reader, handle, kUser);
    ASSERT_EQ(info.len, 1u);
    EXPECT_STREQ(info.data[0].prop, "heart_rate");

    // Both ends of a range count, and a range may cross the border between the files: 25 to 34
    // takes 25 to 29 from the first and 30 to 34 from the second, 10 in all. An end past the last
    // sample, such as 100, adds nothing.
    const struct {
      int64_t first, last;
      uint32_t count;
    } counts[] = {{INT64_MIN, INT64_MAX, 60}, {0, 29, 30}, {25, 34, 10}, {30, 100, 30}};
    for (const auto& range : counts) {
      uint32_t count = 0;
      ASSERT_EQ(world_reader_generic_count(reader, handle, range.first, range.last, &count),
                Error_Ok);
      EXPECT_EQ(count, range.count) << range.first << ".." << range.last;
    }
    std::vector<int64_t> times(60);
    std::vector<float> rates(60);
    ASSERT_EQ(world_reader_generic_data(reader, handle, INT64_MIN, INT64_MAX,
                                        SliceMuti64{times.data(), times.size()}, rates.data()),
              Error_Ok);
    EXPECT_EQ(times, times_from(0, 60)) << "every file's samples, in file order";
    for (size_t i = 0; i < times.size(); ++i) {
      EXPECT_EQ(rates[i], static_cast<float>(times[i]) / 10.0f);
    }

    // The well-known channels answer over both files as before.
    const OptionTimeValueCombinedGaze latest =
        world_reader_latest_gaze_combined_for(reader, UserInTimeRange{kUser, INT64_MIN, INT64_MAX});
    ASSERT_EQ(latest.is_some, 1);
    // The last sample of the second file, so the search for the latest value does not stop at the
    // first file.
    EXPECT_EQ(latest.t.time, 59);
    EXPECT_EQ(latest.t.value.gaze.origin.x, 59.0f);
    const Slicei64 gaze_times = world_reader_track_times(reader, kUser, TrackedData_GazeCombined);
    EXPECT_EQ(std::vector<int64_t>(gaze_times.data, gaze_times.data + gaze_times.len),
              times_from(0, 60));
    // One time from each file: 12 lies in the first and 45 in the second. Both files label the
    // same entity, so one label is expected, the latest up to that time.
    for (const int64_t at : {int64_t{12}, int64_t{45}}) {
      const SliceEntityLabel labels =
          world_reader_latest_entity_labels_for(reader, UserInTimeRange{kUser, 0, at});
      ASSERT_EQ(labels.len, 1u);
      EXPECT_STREQ(labels.data[0].label, ("at " + std::to_string(at)).c_str());
    }
  }
}

TEST_F(RecordingRules, TracksDescribedDifferentlyStayApart) {
  const std::string a = record("a.tamsil", session_part({1, 2}));
  const std::string b = record("b.tamsil", [](WorldWriter* w) {
    // Each of the two descriptors differs from the shared one in a single field, the user or the
    // element length. Either difference alone must be enough to keep the tracks apart.
    Descriptor other_user = heart_rate();
    other_user.user = 2;
    Descriptor wider = heart_rate();
    wider.len = 8;
    for (const Descriptor& d : {other_user, wider}) {
      TrackHandle track{};
      ASSERT_EQ(world_writer_generic_descriptor(w, d, &track), Error_Ok);
      const int64_t t = 3;
      // Large enough for the wider element; the 4-byte track uses only the first half.
      const uint8_t bytes[8] = {};
      ASSERT_EQ(world_writer_generic_data(w, track, Slicei64{&t, 1}, bytes), Error_Ok);
    }
  });
  WorldReader* reader = read_stacked({a, b});
  EXPECT_EQ(world_reader_tracked_well_knowns(reader, kUser).len, 2u)
      << "the 4-byte track of both files' user 1, and the 8-byte one";
  TrackHandle handle{};
  // Two tracks of user 1 carry these names. The 4-byte one, which comes from the first file of the
  // stack, is expected.
  ASSERT_EQ(world_reader_generic_descriptor(reader, "physio", "heart_rate", 0, kUser, &handle),
            Error_Ok);
  EXPECT_EQ(handle.size_of, 4);
  uint32_t count = 0;
  ASSERT_EQ(world_reader_generic_count(reader, handle, INT64_MIN, INT64_MAX, &count), Error_Ok);
  EXPECT_EQ(count, 2u) << "the other user's and the wider track's samples are not this track's";
  ASSERT_EQ(world_reader_generic_descriptor(reader, "physio", "heart_rate", 0, 2, &handle),
            Error_Ok);
  ASSERT_EQ(world_reader_generic_count(reader, handle, INT64_MIN, INT64_MAX, &count), Error_Ok);
  EXPECT_EQ(count, 1u);
}

// ---------------------------------------------------------------------------
// What the header tells callers to do

TEST_F(RecordingRules, AFileNameWithAColonIsASocketAddressAndTheErrorSuggestsADirectory) {
  // The name under test has no directory part, so the test moves into its own directory, where the
  // file created later belongs. The old directory is kept to be put back at the end.
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  const char* name = "2024-05-01T10:00.tamsil";
  LogCapture log(LogLevel_Error);
  WorldWriter* writer = nullptr;
  EXPECT_EQ(world_writer_from_uri(&writer, name), Error_Error);
  EXPECT_EQ(writer, nullptr);
  const std::vector<std::string> errors = log.messages_at(LogLevel_Error);
  ASSERT_EQ(errors.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks how the
  // message begins.
  EXPECT_EQ(errors[0].rfind("Error in (world_writer_from_uri): Invalid socket address", 0), 0u)
      << errors[0];
  const std::string hint = "give it a directory, such as ./" + std::string(name);
  EXPECT_NE(errors[0].find(hint), std::string::npos) << errors[0];
#ifndef _WIN32
  // The suggested form is a path (Windows allows no ':' in a file name).
  EXPECT_EQ(world_writer_from_uri(&writer, ("./" + std::string(name)).c_str()), Error_Ok);
  EXPECT_EQ(world_writer_destroy(&writer), Error_Ok);
  // The relative path was resolved against the current directory, which is the test's own.
  EXPECT_TRUE(fs::exists(dir_ / name));
#endif
  // The current directory belongs to the whole process, so it is put back before TearDown removes
  // this one.
  fs::current_path(before);
}

TEST_F(RecordingRules, VideoFrameTimesAreListedThroughTheGenericQueries) {
  const uint8_t packet[2] = {7, 7};
  const std::string path = record("video.tamsil", [&](WorldWriter* w) {
    const VideoFrameDescriptor frames[] = {
        video_frame(FrameType_Init, 0, 5), video_frame(FrameType_KeyFrame, 1, 10),
        video_frame(FrameType_DependsOnPrior, 2, 20), video_frame(FrameType_DependsOnPrior, 3, 30)};
    for (const VideoFrameDescriptor& frame : frames) {
      ASSERT_EQ(world_writer_video_frame(w, kUser, &frame, Sliceu8{packet, 2}), Error_Ok);
    }
  });
  WorldReader* reader = read_file(path);
  // The channel query lists no times for video, so the rest of the test goes through the generic
  // lookup and data calls.
  EXPECT_EQ(world_reader_track_times(reader, kUser, TrackedData_Videos).len, 0u);
  TrackHandle frames{};
  ASSERT_EQ(world_reader_generic_descriptor(reader, "video", "frame", 2, kUser, &frames), Error_Ok);
  EXPECT_EQ(frames.size_of, 40);
  int64_t times[4] = {};
  // Four elements of 40 bytes, 160 in all, matching the four time slots. Three frames are
  // expected, so one slot stays free and would show an unwanted entry for the Init packet at 5.
  std::vector<uint8_t> elements(4 * frames.size_of);
  ASSERT_EQ(world_reader_generic_data(reader, frames, INT64_MIN, INT64_MAX, SliceMuti64{times, 4},
                                      elements.data()),
            Error_Ok);
  EXPECT_EQ(std::vector<int64_t>(times, times + 4), (std::vector<int64_t>{10, 20, 30, 0}))
      << "the frames' rendered times; the Init packet is not a frame";
}

}  // namespace
