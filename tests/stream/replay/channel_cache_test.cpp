/*
 * Drives Cache with a small record type, feeding it descriptions and data items by hand and
 * reading back the tracks it files. A description of the right class, property and slot size opens
 * a track under its (entity, user) pair and is still passed on; data whose handle names an open
 * track is decoded and consumed. A track must therefore be described before its data comes, and
 * describing it again empties it. The TrackViewRange tests need no cache: they lay views over
 * local vectors and check the time lookups on them.
 */
#include "stream/replay/channel_cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/str_cat.hpp"
#include "stream/endian.hpp"

namespace tamsil {
namespace {

// A small channel record: a u32 and a truth byte, in an 8-byte slot whose
// last three bytes are padding.
struct Reading {
  uint32_t value = 0;
  bool valid = false;

  // Lets whole vectors of records be compared in one expectation, the truth byte included.
  bool operator==(const Reading&) const = default;
};

struct ReadingTraits {
  using Record = Reading;
  static constexpr uint16_t kSlotSize = 8;
  // Both checks come before the first write, so a refused slot leaves `out` as it was. The size
  // check must stay first, since byte 4 is read right after it.
  static Status decode(std::span<const uint8_t> slot, Reading& out) {
    if (slot.size() != kSlotSize) return Error::message("decoder handed a span of another size");
    if (slot[4] > 1) return Error::message(cat("Invalid boolean value ", slot[4]));
    out.value = load_le<uint32_t>(slot.data());
    out.valid = slot[4] == 1;
    return ok_status();
  }
};

using ReadingCache = Cache<ReadingTraits>;

// The two ends of the i64 range serve as open bounds. A lookup that stepped one past `last` or one
// before `first` would overflow on them.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// One slot; the padding is garbage that the decoder must not look at.
std::vector<uint8_t> slot(uint32_t value, uint8_t flag = 1) {
  std::vector<uint8_t> bytes(8, 0xEE);
  store_le(bytes.data(), value);
  // slot(5, 7) gives 05 00 00 00 07 EE EE EE: the value fills bytes 0 to 3, and a flag above 1
  // makes a slot that ReadingTraits refuses.
  bytes[4] = flag;
  return bytes;
}

std::vector<uint8_t> slots(const std::vector<uint32_t>& values) {
  std::vector<uint8_t> bytes;
  for (uint32_t value : values) {
    const auto one = slot(value);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

ReplayItem description(uint32_t id, uint64_t entity, uint64_t user, std::string_view cls = "gauge",
                       std::string_view prop = "reading", uint16_t size_of = 8) {
  // The element size travels inside the handle, so `size_of` is what a test varies to describe a
  // track whose slots do not fit the record.
  return DescriptorItem{cls, prop, entity, user, make_handle(id, size_of), 0};
}

// The item borrows `times` and `bytes`, which must outlive it.
ReplayItem data(uint32_t id, const std::vector<int64_t>& times, const std::vector<uint8_t>& bytes,
                uint16_t size_of = 8) {
  return DataItem{times, bytes, make_handle(id, size_of)};
}

std::vector<int64_t> times_of(const TrackView<Reading>& view) {
  return {view.times.begin(), view.times.end()};
}

std::vector<uint32_t> values_of(const TrackView<Reading>& view) {
  std::vector<uint32_t> values;
  for (const Reading& reading : view.records) values.push_back(reading.value);
  return values;
}

class CacheTest : public ::testing::Test {
 protected:
  // For items that must be accepted. An error is recorded as a failure and answered with PassedOn,
  // so that the missing outcome is not read; a test that expects an error calls cache_.ingest
  // itself. The streamed text is evaluated only on failure, so error() is not asked of a success.
  IngestOutcome ingest(const ReplayItem& item) {
    auto outcome = cache_.ingest(item);
    EXPECT_TRUE(outcome.ok()) << outcome.error().render();
    return outcome.ok() ? *outcome : IngestOutcome::PassedOn;
  }

  // Describes track `id` for (entity, user) and gives it samples at `times`
  // whose values are the times.
  void track_with(uint32_t id, uint64_t entity, uint64_t user, std::vector<int64_t> times) {
    EXPECT_EQ(ingest(description(id, entity, user)), IngestOutcome::PassedOn);
    // The values are the times converted to u32, so callers pass times that are not negative: -5
    // would be stored as 4294967291.
    std::vector<uint32_t> values(times.begin(), times.end());
    const auto bytes = slots(values);
    // `times` and `bytes` end with this call, so tests that read the track afterwards rely on the
    // cache having copied what it was given.
    EXPECT_EQ(ingest(data(id, times, bytes)), IngestOutcome::Consumed);
  }

  TrackView<Reading> only_track(uint64_t entity, uint64_t user) {
    const KeyTracks<Reading> tracks = cache_.track_for(entity, user);
    // An EXPECT, because a gtest ASSERT cannot be used in a function that returns a value. With no
    // track the empty view is returned, which keeps the index below from being out of range.
    EXPECT_EQ(tracks.size(), 1u);
    return tracks.empty() ? TrackView<Reading>{} : tracks[0];
  }

  ReadingCache cache_{"gauge", "reading"};
};

TEST_F(CacheTest, NewCacheIsEmptyWithTheSlotSizeOfItsRecord) {
  EXPECT_EQ(cache_.record_size(), 8);
  EXPECT_EQ(cache_.cls(), "gauge");
  EXPECT_EQ(cache_.prop(), "reading");
  EXPECT_EQ(cache_.track_count(), 0u);
  // Zero is an ordinary entity and user id, used by many tests below, so an empty cache must not
  // answer for it either.
  EXPECT_TRUE(cache_.track_for(0, 0).empty());
  EXPECT_FALSE(cache_.contains_user(0));
}

TEST_F(CacheTest, DescriptionsOfOtherChannelsOrSlotSizesAreIgnored) {
  struct Case {
    const char* what;
    std::string_view cls, prop;
    uint16_t size_of;
  };
  const Case cases[] = {
      {"another property", "gauge", "pressure", 8},
      {"another class", "meter", "reading", 8},
      {"a shorter class", "gaug", "reading", 8},
      {"a longer property", "gauge", "readings", 8},
      {"a class in other case", "Gauge", "reading", 8},
      {"an element size other than the slot", "gauge", "reading", 16},
      {"an element size below the slot", "gauge", "reading", 4},
  };
  // A fresh id for each case keeps the handles of the cases apart, so one case cannot affect the
  // next.
  uint32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ingest(description(id, 5, 7, c.cls, c.prop, c.size_of)), IngestOutcome::PassedOn);
    const std::vector<int64_t> times{1};
    // One element of the described size, so the item is well formed and only the ignored
    // description can be the reason it is passed on.
    const std::vector<uint8_t> bytes(c.size_of, 0);
    // Shows that the description opened no track: had it done so, this item would be Consumed.
    EXPECT_EQ(ingest(data(id, times, bytes, c.size_of)), IngestOutcome::PassedOn);
    ++id;
  }
  EXPECT_EQ(cache_.track_count(), 0u);
  EXPECT_FALSE(cache_.contains_user(7));
  EXPECT_TRUE(cache_.track_for(5, 7).empty());
}

TEST_F(CacheTest, AcceptedDescriptionOpensAnEmptyTrackAndIsPassedOn) {
  EXPECT_EQ(ingest(description(3, 11, 42)), IngestOutcome::PassedOn);
  EXPECT_EQ(cache_.track_count(), 1u);
  EXPECT_TRUE(cache_.contains_user(42));
  // Entity 11 and user 42 differ so that a swap of the two would show, here and in the lookup of
  // (42, 11) below.
  EXPECT_FALSE(cache_.contains_user(11));
  const TrackView<Reading> track = only_track(11, 42);
  EXPECT_TRUE(track.empty());
  EXPECT_EQ(track.handle, make_handle(3, 8));
  EXPECT_TRUE(cache_.track_for(42, 11).empty());
  EXPECT_TRUE(cache_.track(make_handle(3, 8)).has_value());
  // The element size is part of a track's identity: id 3 with 16-byte elements is not the track
  // with 8-byte ones.
  EXPECT_FALSE(cache_.track(make_handle(3, 16)).has_value());
}

TEST_F(CacheTest, DataOfAnAcceptedTrackIsDecodedAndConsumed) {
  ASSERT_EQ(ingest(description(1, 0, 9)), IngestOutcome::PassedOn);
  const std::vector<int64_t> first_times{-5, 0, 7};
  const auto first_bytes = slots({100, 200, 300});
  EXPECT_EQ(ingest(data(1, first_times, first_bytes)), IngestOutcome::Consumed);
  // A flag of 0 is a valid slot that decodes to `valid` false; only values above 1 are errors.
  std::vector<uint8_t> second_bytes = slot(400, 0);
  const std::vector<int64_t> second_times{8};
  EXPECT_EQ(ingest(data(1, second_times, second_bytes)), IngestOutcome::Consumed);

  const TrackView<Reading> track = only_track(0, 9);
  // The second item's sample is appended behind the first three, and negative times are kept as
  // they are.
  EXPECT_EQ(times_of(track), (std::vector<int64_t>{-5, 0, 7, 8}));
  EXPECT_EQ(std::vector<Reading>(track.records.begin(), track.records.end()),
            (std::vector<Reading>{{100, true}, {200, true}, {300, true}, {400, false}}));
}

TEST_F(CacheTest, ItemsThatAreNotThisCachesDataArePassedOn) {
  ASSERT_EQ(ingest(description(1, 0, 9)), IngestOutcome::PassedOn);
  const std::vector<int64_t> times{1};
  const auto bytes = slot(1);
  // A handle equal in id but not in element size is another track.
  EXPECT_EQ(ingest(data(2, times, bytes)), IngestOutcome::PassedOn);
  // The handle is that of the open track, yet the item is passed on: the kind of item decides
  // before the handle does.
  EXPECT_EQ(ingest(PayloadItem{1, make_handle(1, 8), 0}), IngestOutcome::PassedOn);
  EXPECT_TRUE(only_track(0, 9).empty());
}

TEST_F(CacheTest, DataBeforeItsDescriptionIsNotStoredNorBroughtBackLater) {
  const std::vector<int64_t> times{1, 2};
  const auto bytes = slots({1, 2});
  EXPECT_EQ(ingest(data(4, times, bytes)), IngestOutcome::PassedOn);
  // Opens the track empty. The earlier item was not held back for a description to come, so its
  // samples 1 and 2 are lost to this cache.
  ASSERT_EQ(ingest(description(4, 0, 1)), IngestOutcome::PassedOn);
  EXPECT_TRUE(only_track(0, 1).empty());
}

TEST_F(CacheTest, EmptyDataItemIsConsumedAndChangesNothing) {
  track_with(1, 0, 1, {10, 20});
  const std::vector<int64_t> no_times;
  const std::vector<uint8_t> no_bytes;
  // Consumed although it stores nothing, because the handle alone makes the item this cache's own.
  EXPECT_EQ(ingest(data(1, no_times, no_bytes)), IngestOutcome::Consumed);
  EXPECT_EQ(times_of(only_track(0, 1)), (std::vector<int64_t>{10, 20}));
}

TEST_F(CacheTest, TrailingPieceShorterThanASlotIsIgnored) {
  ASSERT_EQ(ingest(description(1, 0, 1)), IngestOutcome::PassedOn);
  std::vector<uint8_t> bytes = slots({5, 6});
  // Two slots and 7 bytes make 23 bytes. 23 / 8 gives 2 whole slots, which match the two times, so
  // the rest is dropped without an error.
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7});
  const std::vector<int64_t> times{1, 2};
  EXPECT_EQ(ingest(data(1, times, bytes)), IngestOutcome::Consumed);
  EXPECT_EQ(values_of(only_track(0, 1)), (std::vector<uint32_t>{5, 6}));
}

TEST_F(CacheTest, SlotThatFailsToDecodeLeavesTheTrackUnchanged) {
  track_with(1, 0, 1, {1, 2});
  std::vector<uint8_t> bytes = slots({3, 4});
  const auto bad = slot(5, 7);  // truth byte 7
  bytes.insert(bytes.end(), bad.begin(), bad.end());
  const auto after = slot(6);
  bytes.insert(bytes.end(), after.begin(), after.end());
  // Four times for four slots, so the counts agree and decoding starts. The first two slots are
  // sound and the third fails, which means that samples already decoded must not remain in the
  // track.
  const std::vector<int64_t> times{3, 4, 5, 6};

  // Goes past the fixture's ingest, which would count the expected error as a test failure.
  const auto outcome = cache_.ingest(data(1, times, bytes));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message(), "Invalid boolean value 7");
  TrackView<Reading> track = only_track(0, 1);
  EXPECT_EQ(times_of(track), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(values_of(track), (std::vector<uint32_t>{1, 2}));

  // The track stays sound: later data is stored and looked up without a fault.
  const std::vector<int64_t> later_times{7};
  const auto later = slot(7);
  EXPECT_EQ(ingest(data(1, later_times, later)), IngestOutcome::Consumed);
  track = only_track(0, 1);
  EXPECT_EQ(times_of(track), (std::vector<int64_t>{1, 2, 7}));
  // Reads records by positions found among the times, so it shows that both stayed in step. Had
  // the records 3 and 4 been left behind by the failed item, positions 1 and 2 would give {2, 3}
  // here.
  EXPECT_EQ(values_of(track.range(2, 7)), (std::vector<uint32_t>{2, 7}));
}

TEST_F(CacheTest, SlotsAndTimesOfDifferentNumberAreAFaultThatStoresNothing) {
  track_with(1, 0, 1, {1});
  const std::vector<int64_t> times{2, 3};
  const auto one_slot = slot(2);
  // A whole number of slots that differs from the number of times is thrown as a fault, not
  // returned as an error like a bad slot. Too few slots (1 for 2 times) and too many (3 for 2) are
  // both tried.
  EXPECT_THROW((void)cache_.ingest(data(1, times, one_slot)), InternalFault);
  const auto three_slots = slots({2, 3, 4});
  EXPECT_THROW((void)cache_.ingest(data(1, times, three_slots)), InternalFault);
  EXPECT_EQ(times_of(only_track(0, 1)), (std::vector<int64_t>{1}));
}

TEST_F(CacheTest, DescriptionOfAHandleWithATrackEmptiesIt) {
  track_with(1, 0, 1, {1, 2, 3});
  // Described again under another user: the track starts again empty and is
  // filed under both pairs, each once.
  ASSERT_EQ(ingest(description(1, 0, 2)), IngestOutcome::PassedOn);
  // The repeat must not file the track under (0, 2) a second time; only_track(0, 2) below would
  // then see two tracks and fail.
  ASSERT_EQ(ingest(description(1, 0, 2)), IngestOutcome::PassedOn);
  EXPECT_EQ(cache_.track_count(), 1u);
  EXPECT_TRUE(cache_.contains_user(1));
  EXPECT_TRUE(cache_.contains_user(2));
  EXPECT_TRUE(only_track(0, 2).empty());
  EXPECT_EQ(only_track(0, 2).handle, make_handle(1, 8));
  // The old pair still leads to a track, now empty, so the samples 1, 2 and 3 can no longer be
  // reached through it.
  EXPECT_TRUE(only_track(0, 1).empty());

  const std::vector<int64_t> times{9};
  const auto bytes = slot(9);
  EXPECT_EQ(ingest(data(1, times, bytes)), IngestOutcome::Consumed);
  EXPECT_EQ(times_of(only_track(0, 2)), (std::vector<int64_t>{9}));
}

TEST_F(CacheTest, PairWithSeveralTracksKeepsThemAllInArrivalOrder) {
  // The same user and entity in two stacked files: track 1 from the first,
  // track 2 (and track 0 after it) from the next.
  track_with(1, 3, 7, {0, 10, 20});
  track_with(2, 3, 7, {30, 40});
  // Id 0 comes last on purpose: arrival order gives {1, 2, 0}, which sorting by id would turn into
  // {0, 1, 2}.
  track_with(0, 3, 7, {50});
  // The same user with another entity is a pair of its own, which makes 4 tracks under 2 keys.
  track_with(5, 4, 7, {1});

  EXPECT_EQ(cache_.track_count(), 4u);
  EXPECT_EQ(cache_.key_count(), 2u);
  const KeyTracks<Reading> tracks = cache_.track_for(3, 7);
  ASSERT_EQ(tracks.size(), 3u);
  std::vector<uint32_t> ids;
  std::vector<int64_t> in_range;
  for (const TrackView<Reading> track : tracks) {
    ids.push_back(track.handle.id);
    // The range is applied to one track at a time: 15..45 takes 20 from track 1, 30 and 40 from
    // track 2 and nothing from track 0, whose only time is 50.
    for (int64_t time : track.range(15, 45).times) in_range.push_back(time);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 0}));
  EXPECT_EQ(in_range, (std::vector<int64_t>{20, 30, 40}));
  EXPECT_EQ(values_of(tracks[1]), (std::vector<uint32_t>{30, 40}));
  // With three tracks the valid indexes are 0 to 2, so the index equal to the size is already a
  // fault.
  EXPECT_THROW((void)tracks[3], InternalFault);
}

TEST_F(CacheTest, WalkOfKeysVisitsEveryPairWithItsTracks) {
  track_with(1, 0, 1, {1});
  track_with(2, 0, 2, {2});
  track_with(3, 8, 2, {3});
  track_with(4, 8, 2, {4});
  // An ordered map makes the comparison independent of the order of the walk, which
  // WalkOfKeysFollowsTheOrderOfAMapOfThePairs checks.
  std::map<std::pair<uint64_t, uint64_t>, std::vector<uint32_t>> seen;
  cache_.walk_keys([&](const EntityUser& key, const KeyTracks<Reading>& tracks) {
    // Ids are appended to what the pair already has, so a pair visited twice would show its ids
    // twice and fail the comparison.
    auto& ids = seen[{key.entity_id, key.user}];
    for (const TrackView<Reading> track : tracks) ids.push_back(track.handle.id);
  });
  const std::map<std::pair<uint64_t, uint64_t>, std::vector<uint32_t>> expected{
      {{0, 1}, {1}}, {{0, 2}, {2}}, {{8, 2}, {3, 4}}};
  EXPECT_EQ(seen, expected);
}

// Many tracks of one sample each, described and filled in turn and then
// given more samples in the opposite order: every track keeps its place
// (the track find_track gave stays where it was) and its own samples.
TEST_F(CacheTest, ManyTracksKeepTheirPlacesAndTheirSamples) {
  constexpr uint32_t kTracks = 3000;
  std::vector<const CachedTrack<Reading>*> places;
  for (uint32_t id = 1; id <= kTracks; ++id) {
    track_with(id, id * 10, 1, {id});
    // The address is taken while thousands of tracks are still to be added, so storage that moves
    // its tracks as it grows would be caught by the comparison in the last loop.
    places.push_back(cache_.find_track(make_handle(id, 8)));
    ASSERT_NE(places.back(), nullptr);
  }
  // The loop stops at 1 because `id` is unsigned: a condition of id >= 0 would hold forever.
  for (uint32_t id = kTracks; id >= 1; --id) {
    const std::vector<int64_t> times{int64_t{id} + 1};
    const auto bytes = slot(id + 1);
    ASSERT_EQ(ingest(data(id, times, bytes)), IngestOutcome::Consumed);
  }
  EXPECT_EQ(cache_.track_count(), kTracks);
  EXPECT_EQ(cache_.key_count(), kTracks);
  for (uint32_t id = 1; id <= kTracks; ++id) {
    EXPECT_EQ(cache_.find_track(make_handle(id, 8)), places[id - 1]) << id;
    const TrackView<Reading> track = only_track(id * 10, 1);
    EXPECT_EQ(track.handle, make_handle(id, 8));
    // Track 7, filed under entity 70, must end with the times {7, 8}: its own first sample and the
    // one from the descending loop.
    EXPECT_EQ(times_of(track), (std::vector<int64_t>{id, int64_t{id} + 1})) << id;
    EXPECT_EQ(values_of(track), (std::vector<uint32_t>{id, id + 1})) << id;
  }
  EXPECT_FALSE(cache_.track(make_handle(kTracks + 1, 8)).has_value());
  EXPECT_EQ(cache_.find_track(make_handle(1, 16)), nullptr);
}

// The walk visits the pairs in the order of a hash map of the pairs filled
// in the order they were first described (the order the queries' results
// come in), whatever the number of pairs and however often a track is
// described again; a pair's tracks come in the order they were filed.
TEST_F(CacheTest, WalkOfKeysFollowsTheOrderOfAMapOfThePairs) {
  for (const uint32_t pairs : {1u, 7u, 100u, 2500u}) {
    ReadingCache cache("gauge", "reading");
    // The reference must use EntityUserHash and receive its pairs in the order the cache does,
    // since the iteration order of an unordered_map depends on both the hash and the history of
    // insertions.
    std::unordered_map<EntityUser, std::vector<uint32_t>, EntityUserHash> expected;
    uint32_t id = 0;
    const auto describe = [&](uint64_t entity, uint64_t user, uint32_t handle_id) {
      // A failed ASSERT here leaves only the lambda, not the test.
      ASSERT_TRUE(cache.ingest(description(handle_id, entity, user)).ok());
      auto& ids = expected[EntityUser{entity, user}];
      // A handle described again under its pair adds nothing, as in the cache, where a track is
      // filed once under a pair.
      if (std::find(ids.begin(), ids.end(), handle_id) == ids.end()) ids.push_back(handle_id);
    };
    for (uint32_t i = 0; i < pairs; ++i) {
      // Gives every i a pair of its own: the entity repeats after 1000 steps and the user after 3,
      // so a pair would return only after 3000, more than the 2500 used. For example, i = 1 gives
      // entity 919 and user 1.
      describe(i * 7919 % 1000, i % 3, ++id);
      if (i % 5 == 0) describe(i * 7919 % 1000, i % 3, ++id);  // a second track for the pair
      // Uses the latest id without raising it. At i = 0 the ids described are 1, 2 and 2 again, so
      // the pair holds {1, 2}.
      if (i % 11 == 0) describe(i * 7919 % 1000, i % 3, id);   // one described again
      // Walks between the descriptions lay the pairs out again.
      if (i % 97 == 0) cache.walk_keys([](const EntityUser&, const KeyTracks<Reading>&) {});
    }
    std::vector<std::pair<EntityUser, std::vector<uint32_t>>> seen;
    cache.walk_keys([&](const EntityUser& key, const KeyTracks<Reading>& tracks) {
      std::vector<uint32_t> ids;
      for (const TrackView<Reading> track : tracks) ids.push_back(track.handle.id);
      seen.emplace_back(key, ids);
    });
    // Copied to a vector because comparing two unordered maps would ignore the order, which is
    // what this test is about.
    const std::vector<std::pair<EntityUser, std::vector<uint32_t>>> in_map_order(expected.begin(),
                                                                                 expected.end());
    EXPECT_EQ(seen, in_map_order) << pairs << " pairs";
  }
}

TEST(TrackViewRange, SelectsTheSamplesInsideTheInclusiveRange) {
  const std::vector<int64_t> times{-10, -3, 0, 4, 4, 4, 9, 15};
  std::vector<Reading> records;
  // The value of each record is its index, so the first record of a range tells where the range
  // begins.
  for (size_t i = 0; i < times.size(); ++i) records.push_back({static_cast<uint32_t>(i), true});
  const TrackView<Reading> track{times, records, make_handle(6, 8)};

  struct Case {
    const char* what;
    int64_t first, last;
    std::vector<int64_t> times;
    // Read only when the range has samples; the 0 in the rows without any is not checked.
    size_t first_index;
  };
  const Case cases[] = {
      {"the whole i64 range", kMin, kMax, times, 0},
      {"exactly the stored bounds", -10, 15, times, 0},
      {"ends before the first time", kMin, -11, {}, 0},
      {"starts after the last time", 16, kMax, {}, 0},
      {"first after last", 9, 4, {}, 0},
      {"first after last at the extremes", kMax, kMin, {}, 0},
      {"one instant with ties", 4, 4, {4, 4, 4}, 3},
      {"one instant between samples", 5, 5, {}, 0},
      {"ties at the lower bound", 4, 12, {4, 4, 4, 9}, 3},
      {"ties at the upper bound", -3, 4, {-3, 0, 4, 4, 4}, 1},
      {"bounds between samples", -5, 10, {-3, 0, 4, 4, 4, 9}, 1},
      {"negative times only", kMin, -1, {-10, -3}, 0},
      {"the last sample alone", 15, 15, {15}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both bounds are inclusive and ties are taken whole: 4..12 covers indexes 3 to 6, the three
    // samples at 4 and the one at 9, while a first bound after the last gives an empty part.
    const TrackView<Reading> part = track.range(c.first, c.last);
    EXPECT_EQ(times_of(part), c.times);
    ASSERT_EQ(part.records.size(), c.times.size());
    if (!part.empty()) {
      EXPECT_EQ(part.records.front().value, c.first_index);
    }
    // Checked for empty parts too: a range without samples still names its track.
    EXPECT_EQ(part.handle, track.handle);
  }
}

// On ascending times the one-bisection lookup of the latest sample names the
// last sample of range(), for every range over and around the stored times.
TEST(TrackViewRange, LatestWithinIsTheLastSampleOfTheRange) {
  const std::vector<int64_t> times{-10, -3, 0, 4, 4, 4, 9, 15};
  // Default records are enough, as only their number has to match the times.
  const std::vector<Reading> records(times.size());
  const TrackView<Reading> track{times, records, make_handle(6, 8)};
  std::vector<int64_t> bounds{kMin, kMax, kMin + 1, kMax - 1};
  // Adds every instant from two before the first time to two after the last. With the four
  // extremes that makes 34 bounds and 1156 ranges, those with `first` after `last` included.
  for (int64_t t = -12; t <= 17; ++t) bounds.push_back(t);
  for (const int64_t first : bounds) {
    for (const int64_t last : bounds) {
      SCOPED_TRACE(testing::Message() << "[" << first << ", " << last << "]");
      const TrackView<Reading> part = track.range(first, last);
      const std::optional<size_t> latest = track.latest_within(first, last);
      if (part.empty()) {
        EXPECT_FALSE(latest.has_value());
        continue;
      }
      ASSERT_TRUE(latest.has_value());
      // Compares addresses, not values, because of the ties: for 4..4 the answer must be index 5,
      // though the samples at 3 and 4 have the same time.
      EXPECT_EQ(&times[*latest], &part.times.back());
    }
  }
  const TrackView<Reading> empty{{}, {}, make_handle(2, 8)};
  EXPECT_FALSE(empty.latest_within(kMin, kMax).has_value());
}

// Times that do not ascend give some sample inside the range, or none, but
// never one outside it.
TEST(TrackViewRange, LatestWithinTimesOutOfOrderStaysInsideTheRange) {
  const std::vector<int64_t> times{9, 1, 8, 2, 7, 3};
  const std::vector<Reading> records(times.size());
  const TrackView<Reading> track{times, records, make_handle(1, 8)};
  for (int64_t first = 0; first <= 10; ++first) {
    for (int64_t last = 0; last <= 10; ++last) {
      const std::optional<size_t> latest = track.latest_within(first, last);
      // No answer is accepted even where a sample does lie in the range, since a bisection over
      // unordered times may miss it. When `first` is after `last` it is the only result that can
      // pass, as no time meets both checks below.
      if (!latest) continue;
      ASSERT_LT(*latest, times.size());
      EXPECT_GE(times[*latest], first);
      EXPECT_LE(times[*latest], last);
    }
  }
}

TEST(TrackViewRange, EmptyTrackGivesTheEmptyViewWithItsHandle) {
  const TrackView<Reading> track{{}, {}, make_handle(2, 8)};
  const TrackView<Reading> part = track.range(kMin, kMax);
  EXPECT_TRUE(part.empty());
  EXPECT_TRUE(part.records.empty());
  EXPECT_EQ(part.handle, make_handle(2, 8));
}

TEST(TrackViewRange, TimesOutOfOrderStillGiveAPartOfTheTrack) {
  const std::vector<int64_t> times{9, 1, 8, 2, 7, 3};
  const std::vector<Reading> records(times.size());
  const TrackView<Reading> track{times, records, make_handle(1, 8)};
  for (int64_t first = 0; first <= 10; ++first) {
    for (int64_t last = first; last <= 10; ++last) {
      const TrackView<Reading> part = track.range(first, last);
      // Positions mean nothing in time order here, so the times in the part are not checked
      // against the range. What must hold is that times and records stay paired and that the part
      // lies within the track's own storage.
      EXPECT_EQ(part.times.size(), part.records.size());
      if (!part.empty()) {
        EXPECT_GE(part.times.data(), times.data());
        EXPECT_LE(part.times.data() + part.size(), times.data() + times.size());
      }
    }
  }
}

}  // namespace
}  // namespace tamsil
