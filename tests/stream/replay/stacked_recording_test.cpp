// A recording stacked from two files that the world recorder wrote, read
// through a merged replay into a channel cache of real records.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/channel_cache_of.hpp"
#include "core/channel_table.hpp"
#include "core/record_codecs.hpp"
#include "core/world_recorder.hpp"
#include "stream/io/file_sink.hpp"
#include "stream/replay/channel_cache.hpp"
#include "stream/replay/multi_replay.hpp"

namespace tamsil {
namespace {

using GazeCache = ChannelCache<CombinedGaze>;

CombinedGaze gaze_at(int64_t time) {
  CombinedGaze gaze{};
  gaze.gaze.origin = {static_cast<float>(time), 0.0f, 0.0f};
  gaze.gaze.direction = {0.0f, 0.0f, 1.0f};
  return gaze;
}

std::vector<int64_t> times_of(const TrackView<CombinedGaze>& view) {
  return {view.times.begin(), view.times.end()};
}

// Reads the whole replay and returns the descriptions it handed out (their
// names are not kept).
std::vector<DescriptorItem> read_descriptions(Replay& replay) {
  std::vector<DescriptorItem> descriptions;
  FunctionHandler handler([&](const ReplayItem& item) -> Status {
    if (const auto* d = std::get_if<DescriptorItem>(&item)) descriptions.push_back(*d);
    return ok_status();
  });
  EXPECT_TRUE(replay.read_incremental(&handler).ok());
  for (DescriptorItem& d : descriptions) d.cls = d.prop = {};
  return descriptions;
}

class StackedRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tamsil-stacked-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Records the combined gaze of each (user, time) into a new file.
  std::string record(const std::string& name,
                     const std::vector<std::pair<uint64_t, int64_t>>& samples) {
    const std::string path = (dir_ / name).string();
    auto recorder =
        WorldRecorder::create(FileSink::create(path).value(), storage_profile()).value();
    for (const auto& [user, time] : samples) {
      EXPECT_TRUE(recorder->record(UserAtTime{user, time}, gaze_at(time)).ok());
    }
    EXPECT_TRUE(recorder->close().ok());
    return path;
  }

  // Records a label of entity 5 at each time into a new file: "t" and the
  // time, after `tag` and the label's place in the file when a tag is given.
  std::string record_labels(const std::string& name, const std::vector<int64_t>& times,
                            const std::string& tag = "") {
    const std::string path = (dir_ / name).string();
    auto recorder =
        WorldRecorder::create(FileSink::create(path).value(), storage_profile()).value();
    for (size_t i = 0; i < times.size(); ++i) {
      const int64_t time = times[i];
      const std::string label =
          (tag.empty() ? "" : tag + std::to_string(i)) + "t" + std::to_string(time) + '\0';
      EXPECT_TRUE(recorder
                      ->entity_label(UserAtTime{7, time}, 5,
                                     {reinterpret_cast<const uint8_t*>(label.data()), label.size()})
                      .ok());
    }
    EXPECT_TRUE(recorder->close().ok());
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(StackedRecordingTest, ATrackDescribedAlikeInLaterFilesIsReachedThroughTheFirstHandle) {
  const std::vector<std::string> paths{record_labels("a.tamsil", {10, 20}),
                                       record_labels("b.tamsil", {30}),
                                       record_labels("c.tamsil", {40, 50})};
  auto replay = MultiReplay::open(paths).value();
  const std::vector<DescriptorItem> descriptions = read_descriptions(*replay);
  // Each file's description reaches the caller with its own handle; the
  // later ones are marked as continuing the first.
  ASSERT_EQ(descriptions.size(), 3u);
  EXPECT_FALSE(descriptions[0].continues_track);
  EXPECT_TRUE(descriptions[1].continues_track);
  EXPECT_TRUE(descriptions[2].continues_track);
  const TrackHandle first = descriptions[0].handle;

  std::vector<TrackHandle> found;
  replay->find_descriptors("entity", "label", 5, 7, found);
  ASSERT_EQ(found.size(), 1u) << "listed once, as the first file's track";
  EXPECT_EQ(found[0], first);

  const TimeRange all{std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  const TrackHandle just_first[] = {first};
  EXPECT_EQ(replay->count_in_range(just_first, all).value(), 5u);
  const TrackHandle first_and_later[] = {first, descriptions[2].handle};
  EXPECT_EQ(replay->count_in_range(first_and_later, all).value(), 5u)
      << "a continuation named beside its first track counts once";
  const TrackHandle just_later[] = {descriptions[2].handle};
  EXPECT_EQ(replay->count_in_range(just_later, all).value(), 2u);

  const size_t slot = first.size_of;
  std::vector<TrackHandle> out_handles(6);
  std::vector<int64_t> out_times(6);
  std::vector<uint8_t> out_bytes(6 * slot);
  ASSERT_EQ(replay->query_range(just_first, {15, 45}, out_handles, out_times, out_bytes).value(),
            3u);
  EXPECT_EQ(std::vector<int64_t>(out_times.begin(), out_times.begin() + 3),
            (std::vector<int64_t>{20, 30, 40}));

  // The payloads of every file, through the first handle.
  for (const int64_t time : {10, 30, 50}) {
    SCOPED_TRACE(time);
    const std::string expected = "t" + std::to_string(time) + '\0';
    const uint64_t length = replay->payload_length(first, time, 0, 0).value();
    ASSERT_EQ(length, expected.size());
    std::vector<uint8_t> bytes(length);
    ASSERT_TRUE(replay->read_payload(first, time, 0, 0, bytes).ok());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  }
  EXPECT_FALSE(replay->payload_length(first, 35, 0, 0).ok());
  std::vector<uint8_t> none(3);
  EXPECT_EQ(replay->read_payload(first, 35, 0, 0, none).error().message(),
            "No payload header found for query.");
}

// Payloads stored at one time are told apart by their occurrence, counted on
// from one file into the next through the first handle.
TEST_F(StackedRecordingTest, OccurrencesOfAPayloadKeyCountOnAcrossTheFiles) {
  const std::vector<std::string> paths{record_labels("a.tamsil", {10, 20, 20}, "a"),
                                       record_labels("b.tamsil", {20}, "b")};
  auto replay = MultiReplay::open(paths).value();
  const TrackHandle first = read_descriptions(*replay).at(0).handle;
  EXPECT_EQ(replay->payload_count(first, 20, 0), 3u);
  EXPECT_EQ(replay->payload_count(first, 10, 0), 1u);
  EXPECT_EQ(replay->payload_count(first, 30, 0), 0u);
  const char* const expected[] = {"a1t20", "a2t20", "b0t20"};
  for (uint32_t occurrence = 0; occurrence < 3; ++occurrence) {
    SCOPED_TRACE(occurrence);
    const std::string label = std::string(expected[occurrence]) + '\0';
    ASSERT_EQ(replay->payload_length(first, 20, 0, occurrence).value(), label.size());
    std::vector<uint8_t> bytes(label.size());
    ASSERT_TRUE(replay->read_payload(first, 20, 0, occurrence, bytes).ok());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), label);
  }
  std::vector<uint8_t> none(6);
  EXPECT_EQ(replay->read_payload(first, 20, 0, 3, none).error().message(),
            "No payload header found for query.");
}

TEST_F(StackedRecordingTest, TracksOfOneFileDescribedAlikeStayApart) {
  const std::string path = (dir_ / "twice.tamsil").string();
  {
    auto recorder =
        WorldRecorder::create(FileSink::create(path).value(), storage_profile()).value();
    const Descriptor request{"physio", "rate", 0, 7, 4, WellKnownType_F32};
    const uint8_t bytes[4] = {};
    for (const int64_t time : {1, 2}) {
      const TrackHandle track = recorder->generic_descriptor(request).value();
      const int64_t times[] = {time};
      ASSERT_TRUE(recorder->generic_data(track, times, bytes).ok());
    }
    ASSERT_TRUE(recorder->close().ok());
  }
  const std::vector<std::string> paths{path, path};
  auto replay = MultiReplay::open(paths).value();
  const std::vector<DescriptorItem> descriptions = read_descriptions(*replay);
  ASSERT_EQ(descriptions.size(), 4u);
  // The second file's two tracks continue the first file's first track once:
  // only one track of a file joins a group.
  EXPECT_EQ((std::vector<bool>{descriptions[0].continues_track, descriptions[1].continues_track,
                               descriptions[2].continues_track, descriptions[3].continues_track}),
            (std::vector<bool>{false, false, true, false}));
  std::vector<TrackHandle> found;
  replay->find_descriptors("physio", "rate", 0, 7, found);
  ASSERT_EQ(found.size(), 3u);
  const TimeRange all{std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  const TrackHandle first[] = {found[0]};
  EXPECT_EQ(replay->count_in_range(first, all).value(), 2u) << "time 1 of each file";
}

TEST_F(StackedRecordingTest, SameUserAndChannelAnswersOverBothFiles) {
  const std::vector<std::string> paths{
      record("session.tamsil", {{7, 10}, {8, 15}, {7, 20}, {7, 30}}),
      record("session.x", {{7, 40}, {7, 50}})};
  auto replay = MultiReplay::open(paths).value();
  const Channel& channel = channel_of<CombinedGaze>();
  GazeCache cache(channel.cls, channel.prop);
  FunctionHandler handler([&](const ReplayItem& item) -> Status {
    TAMSIL_TRY(cache.ingest(item));
    return ok_status();
  });
  ASSERT_TRUE(replay->read_incremental(&handler).ok());

  // Both files number their tracks from 1; the merged replay keeps them apart
  // and the cache files both under the user's key, first file first.
  const KeyTracks<CombinedGaze> tracks = cache.track_for(0, 7);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_NE(tracks[0].handle, tracks[1].handle);
  EXPECT_EQ(times_of(tracks[0]), (std::vector<int64_t>{10, 20, 30}));
  EXPECT_EQ(times_of(tracks[1]), (std::vector<int64_t>{40, 50}));
  EXPECT_EQ(cache.track_for(0, 8).size(), 1u);
  EXPECT_EQ(cache.track_count(), 3u);

  // A range inside either file's span finds its samples, and one across the
  // seam finds both files' samples.
  struct Case {
    int64_t first, last;
    std::vector<int64_t> times;
  };
  const Case cases[] = {
      {0, 25, {10, 20}},
      {35, 60, {40, 50}},
      {25, 45, {30, 40}},
      {std::numeric_limits<int64_t>::min(),
       std::numeric_limits<int64_t>::max(),
       {10, 20, 30, 40, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::vector<int64_t> times;
    for (const TrackView<CombinedGaze> track : tracks) {
      const TrackView<CombinedGaze> part = track.range(c.first, c.last);
      for (size_t i = 0; i < part.size(); ++i) {
        times.push_back(part.times[i]);
        EXPECT_EQ(part.records[i].gaze.origin.x, static_cast<float>(part.times[i]));
        EXPECT_EQ(part.records[i].gaze.direction.z, 1.0f);
      }
    }
    EXPECT_EQ(times, c.times);
  }

  // The merged replay's own queries reach both files too.
  const TrackHandle handles[] = {tracks[1].handle, tracks[0].handle};
  EXPECT_EQ(replay->count_in_range(handles, {0, 100}).value(), 5u);
  std::vector<TrackHandle> out_handles(8);
  std::vector<int64_t> out_times(8);
  std::vector<uint8_t> out_bytes(8 * channel.slot);
  ASSERT_EQ(replay->query_range(handles, {15, 45}, out_handles, out_times, out_bytes).value(), 3u);
  EXPECT_EQ(std::vector<int64_t>(out_times.begin(), out_times.begin() + 3),
            (std::vector<int64_t>{20, 30, 40}));
  EXPECT_EQ(out_handles[2], tracks[1].handle);
  const TimeSpan span = replay->time_range();
  EXPECT_EQ(span.first, 10);
  EXPECT_EQ(span.last, 50);
}

}  // namespace
}  // namespace tamsil
