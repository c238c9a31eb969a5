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
#include "stream/channel_cache.hpp"
#include "stream/file_sink.hpp"
#include "stream/multi_replay.hpp"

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

  std::filesystem::path dir_;
};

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
