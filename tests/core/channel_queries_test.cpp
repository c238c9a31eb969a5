// The latest-per-track and track-times queries over channel caches filled
// from sessions recorded with the world recorder.
#include "core/channel_queries.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <tuple>
#include <vector>

#include "core/channel_cache_of.hpp"
#include "core/record_test_util.hpp"
#include "core/support/session.hpp"

namespace tamsil {
namespace {

using testing::record_session;
using testing::zeroed;

// Widest possible range ends. Arithmetic such as last + 1 or first - 1 would overflow at them, so
// the queries are run with both.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// x goes into a single matrix element, which lets a test match the returned record with the time
// it was recorded at.
ObjectPose object_pose(uint64_t id, float x) {
  ObjectPose pose = zeroed<ObjectPose>();
  pose.object_id = id;
  pose.frame_transform.local_to_world_matrix.m[12] = x;
  return pose;
}

// x tells the samples apart. The record has no entity id, so its track is looked up under entity
// 0.
CombinedGaze gaze(float x) {
  CombinedGaze out = zeroed<CombinedGaze>();
  out.gaze.origin.x = x;
  out.gaze.direction.z = 1.0f;
  return out;
}

template <StoredRecord T>
ChannelCache<T> cache_from(Replay& replay) {
  ChannelCache<T> cache = make_channel_cache<T>();
  FunctionHandler handler([&](const ReplayItem& item) -> Status {
    (void)TAMSIL_TRY(cache.ingest(item));
    return ok_status();
  });
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. After a failed read the test goes on with whatever the cache has taken in.
  EXPECT_TRUE(replay.read_incremental(&handler).ok());
  return cache;
}

template <StoredRecord T>
ChannelCache<T> cache_of(const std::vector<uint8_t>& session) {
  // The result of replay_of is not kept beyond this statement, so the callers read the cache after
  // that temporary is gone.
  return cache_from<T>(*testing::replay_of(session));
}

class ChannelQueriesTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so no test sees another's arena. Query results
  // live in this memory, hence the loops reset it at the top of a round, when the previous round's
  // result is already out of scope.
  ResultArena arena_{1 << 16};
};

TEST_F(ChannelQueriesTest, LatestObjectPoseOfEachEntityOfTheUserInTheRange) {
  // User 7: object 1 at 10, 20, 30 and object 2 at 100; user 8: object 1 at 5, 15.
  const auto session = record_session([](WorldRecorder& recorder) {
    for (int64_t t : {10, 20, 30}) {
      EXPECT_TRUE(recorder.record({7, t}, object_pose(1, static_cast<float>(t))).ok());
    }
    EXPECT_TRUE(recorder.record({7, 100}, object_pose(2, 100.0f)).ok());
    // These poses carry x = -1, which equals none of the recorded times, so a sample of user 8
    // that slipped into user 7's result would fail the matrix check below.
    for (int64_t t : {5, 15}) EXPECT_TRUE(recorder.record({8, t}, object_pose(1, -1.0f)).ok());
  });
  const ChannelCache<ObjectPose> cache = cache_of<ObjectPose>(session);
  // Object 1 counts twice, once under user 7 and once under user 8: a track belongs to an entity
  // and a user together.
  ASSERT_EQ(cache.track_count(), 3u);

  struct Case {
    int64_t first, last;
    std::map<uint64_t, int64_t> latest;  // object -> time of its entry
  };
  // Both ends are inclusive: [20, 20] finds the sample at 20, while [21, 29] falls between the
  // samples at 20 and 30. A range that misses an object's samples leaves the object out, as [0,
  // 25] does with object 2, whose one sample is at 100.
  const Case cases[] = {
      {0, 25, {{1, 20}}},
      {0, 1000, {{1, 30}, {2, 100}}},
      {20, 20, {{1, 20}}},
      {21, 29, {}},
      {40, 30, {}},  // first after last
      {kMin, kMax, {{1, 30}, {2, 100}}},
      {100, kMax, {{2, 100}}},
      {kMin, 9, {}},
      {200, 300, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "[" << c.first << ", " << c.last << "]");
    arena_.reset();
    const ChannelQueryResult<ObjectPose> result =
        query_latest_per_track(cache, arena_, TimeRange{c.first, c.last}, 7);
    // Room for every track of the channel, other users' included.
    EXPECT_EQ(result.records.capacity(), 3u);
    EXPECT_EQ(result.handles.capacity(), 3u);
    EXPECT_EQ(result.times.capacity(), 3u);
    // The vectors are parallel: index i means the same track in each. The loop below indexes them
    // together, so a size mismatch has to stop the test here.
    ASSERT_EQ(result.records.size(), result.size());
    ASSERT_EQ(result.handles.size(), result.size());
    // Keyed by object, so the comparison does not depend on the order in which the query lists the
    // tracks.
    std::map<uint64_t, int64_t> latest;
    for (size_t i = 0; i < result.size(); ++i) {
      const ObjectPose& pose = result.records[i];
      latest[pose.object_id] = result.times[i];
      EXPECT_EQ(pose.frame_transform.local_to_world_matrix.m[12],
                static_cast<float>(result.times[i]));
      const auto track = cache.track_for(pose.object_id, 7);
      ASSERT_EQ(track.size(), 1u);
      EXPECT_EQ(result.handles[i], track[0].handle);
    }
    EXPECT_EQ(latest, c.latest);
  }

  // A user with no track in the channel.
  const auto none = query_latest_per_track(cache, arena_, TimeRange{kMin, kMax}, 9);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none.records.empty());
  EXPECT_TRUE(none.handles.empty());
}

TEST_F(ChannelQueriesTest, OfSamplesSharingTheTopTimeTheOneStoredLastWins) {
  const auto session = record_session([](WorldRecorder& recorder) {
    EXPECT_TRUE(recorder.record({1, 10}, gaze(1.0f)).ok());
    EXPECT_TRUE(recorder.record({1, 20}, gaze(2.0f)).ok());
    EXPECT_TRUE(recorder.record({1, 20}, gaze(3.0f)).ok());
    EXPECT_TRUE(recorder.record({1, 20}, gaze(3.5f)).ok());
    EXPECT_TRUE(recorder.record({1, 30}, gaze(4.0f)).ok());
  });
  const ChannelCache<CombinedGaze> cache = cache_of<CombinedGaze>(session);
  // The end at 25 shuts out the sample at 30, which makes 20 the top time. Three samples share it:
  // 3.5 was stored last and becomes the record, while 2 and 3 become its ties.
  const auto result = query_latest_per_track(cache, arena_, TimeRange{0, 25}, 1);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result.times[0], 20);
  EXPECT_EQ(result.records[0].gaze.origin.x, 3.5f);
  // The samples stored before it at its time, in stream order.
  ASSERT_EQ(result.ties[0].size(), 2u);
  EXPECT_EQ(result.ties[0][0].gaze.origin.x, 2.0f);
  EXPECT_EQ(result.ties[0][1].gaze.origin.x, 3.0f);
  // A sample alone at its time has none.
  const auto alone = query_latest_per_track(cache, arena_, TimeRange{0, 35}, 1);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_TRUE(alone.ties[0].empty());
}

TEST_F(ChannelQueriesTest, StackedSessionsAnswerForTheKeyOverTheTracksOfBothFiles) {
  const auto first = record_session([](WorldRecorder& recorder) {
    for (int64_t t : {10, 20}) {
      EXPECT_TRUE(recorder.record({7, t}, gaze(static_cast<float>(t))).ok());
    }
  });
  const auto second = record_session([](WorldRecorder& recorder) {
    for (int64_t t : {40, 50}) {
      EXPECT_TRUE(recorder.record({7, t}, gaze(static_cast<float>(t))).ok());
    }
  });
  auto replay = testing::merged_replay_of({first, second});
  const ChannelCache<CombinedGaze> cache = cache_from<CombinedGaze>(*replay);
  // Both files record user 7 under entity 0, and the merged replay keeps a track per file for that
  // one key. Track 0 comes from the first file and track 1 from the second; the cases below rely
  // on this order.
  const auto tracks = cache.track_for(0, 7);
  ASSERT_EQ(tracks.size(), 2u);

  struct Case {
    int64_t first, last, time;
    size_t track;
  };
  // A time of -1 marks a case without a result. Up to 30 the second file has nothing yet, so track
  // 0 answers with 20; up to 45 track 1 takes over with 40. [15, 15] lies between two samples of
  // the first file.
  const Case cases[] = {{0, 30, 20, 0}, {0, 45, 40, 1}, {kMin, kMax, 50, 1}, {15, 15, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    arena_.reset();
    const auto result = query_latest_per_track(cache, arena_, TimeRange{c.first, c.last}, 7);
    if (c.time < 0) {
      EXPECT_TRUE(result.empty());
      continue;
    }
    // One entry for the key, whichever file holds its latest sample.
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.times[0], c.time);
    EXPECT_EQ(result.records[0].gaze.origin.x, static_cast<float>(c.time));
    EXPECT_EQ(result.handles[0], tracks[c.track].handle);
  }

  arena_.reset();
  const auto times = query_track_times(cache, arena_, 7);
  EXPECT_EQ(std::vector<int64_t>(times.begin(), times.end()),
            (std::vector<int64_t>{10, 20, 40, 50}));
}

TEST_F(ChannelQueriesTest, TrackTimesOfAllTracksOfTheUserSortedOnce) {
  // User 4: object 1 at {1, 3}, object 2 at {2, 3}, object 3 at {-7}, the
  // tracks interleaved; user 5's sample stays out of user 4's list.
  const auto session = record_session([](WorldRecorder& recorder) {
    // The times jump back between tracks, yet within one track they ascend: object 1 gets 1 then
    // 3, object 2 gets 2 then 3.
    EXPECT_TRUE(recorder.record({4, 2}, object_pose(2, 0.0f)).ok());
    EXPECT_TRUE(recorder.record({4, 1}, object_pose(1, 0.0f)).ok());
    EXPECT_TRUE(recorder.record({4, 3}, object_pose(1, 0.0f)).ok());
    EXPECT_TRUE(recorder.record({4, 3}, object_pose(2, 0.0f)).ok());
    // -8 lies below user 4's times, so if it leaked in it would stand at the front of the list.
    EXPECT_TRUE(recorder.record({5, -8}, object_pose(1, 0.0f)).ok());
    EXPECT_TRUE(recorder.record({4, -7}, object_pose(3, 0.0f)).ok());
  });
  const ChannelCache<ObjectPose> cache = cache_of<ObjectPose>(session);
  // Time 3 is stored for objects 1 and 2 but appears once.
  const auto times = query_track_times(cache, arena_, 4);
  EXPECT_EQ(std::vector<int64_t>(times.begin(), times.end()), (std::vector<int64_t>{-7, 1, 2, 3}));
  EXPECT_TRUE(query_track_times(cache, arena_, 6).empty());
  const auto other = query_track_times(cache, arena_, 5);
  EXPECT_EQ(std::vector<int64_t>(other.begin(), other.end()), (std::vector<int64_t>{-8}));
}

// Times that do not ascend, as only a foreign writer stores them, are sorted
// instead of merged: the list is the same either way.
TEST_F(ChannelQueriesTest, TrackTimesThatDoNotAscendAreSortedOnce) {
  // The items go straight into the cache, without a recorder or a replay. The descriptors put both
  // tracks under user 3, and the data items then refer to them by handle.
  ChannelCache<ConvergenceDistance> cache = make_channel_cache<ConvergenceDistance>();
  const TrackHandle first = make_handle(1, 4);
  const TrackHandle second = make_handle(2, 4);
  for (const TrackHandle handle : {first, second}) {
    ASSERT_TRUE(
        cache.ingest(DescriptorItem{"gaze", "convergence_distance", handle.id, 3, handle, 0}).ok());
  }
  const std::vector<int64_t> back_and_forth{30, 10, 20, 10};
  const std::vector<int64_t> ascending{5, 20, 40};
  // Four times with 4-byte slots need 16 bytes; the second track has three times and borrows the
  // first 12. The values do not matter here, so both tracks can share the zeros.
  const std::vector<uint8_t> slots(4 * 4, 0);
  ASSERT_TRUE(cache.ingest(DataItem{back_and_forth, slots, first}).ok());
  ASSERT_TRUE(cache.ingest(DataItem{ascending, std::span(slots).first(12), second}).ok());
  // 10 occurs twice within the first track and 20 in both tracks; each is listed once.
  const auto times = query_track_times(cache, arena_, 3);
  EXPECT_EQ(std::vector<int64_t>(times.begin(), times.end()),
            (std::vector<int64_t>{5, 10, 20, 30, 40}));
}

TEST_F(ChannelQueriesTest, LatestEntryIsTheOneWithTheGreatestTime) {
  // Assembled by hand with room for three entries. The ties vector stays empty throughout, since
  // the choice of the latest entry rests on the times.
  ChannelQueryResult<uint32_t> result{
      ArenaVector<uint32_t>(arena_, 3), ArenaVector<TrackHandle>(arena_, 3),
      ArenaVector<int64_t>(arena_, 3), ArenaVector<std::span<const uint32_t>>(arena_, 3)};
  EXPECT_FALSE(latest_entry(result).has_value());
  for (const auto& [value, time] : {std::pair{1u, 5}, {2u, 9}, {3u, 9}}) {
    result.records.push_back(value);
    result.handles.push_back(make_handle(value, 4));
    result.times.push_back(time);
  }
  // The answer is an index, not a record: index 1 holds value 2 at time 9, whereas value 1 has
  // time 5. Index 2 has time 9 as well, so the first of equal times wins.
  EXPECT_EQ(latest_entry(result), 1u);
}

}  // namespace
}  // namespace tamsil
