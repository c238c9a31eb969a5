/*
 * Checks that several recordings read through one merged replay behave as a single one, with a new
 * handle for each described track. A typical test builds recordings in memory, wraps them as
 * sources and runs a read pass, because handles exist only once descriptions have been read; the
 * queries, payload reads and searches that follow use these handles. Forwarding spies between the
 * merged replay and its sources show which handles, how much room and how many passes reached a
 * source. Later tests bring sources of their own, some damaged or failing, and the last two open
 * files.
 */
#include "stream/replay/multi_replay.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/fault.hpp"
#include "stream/endian.hpp"
#include "stream/format/format_id.hpp"
#include "stream/replay/single_replay.hpp"
#include "stream/support/recording.hpp"

namespace tamsil {
namespace {

using testing::Collector;
using testing::RecordingBuilder;
using testing::SeenItem;
using testing::TestSource;

// With kMin this gives the widest range a query can ask for, so a count over {kMin, kMax} depends
// on the handles alone.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The defaults describe a 4-byte track of user 1 on entity 0. The tests vary the id most, and the
// class is "gauge" throughout, so a search for another class finds nothing.
DescriptorRecord gauge(uint32_t id, uint16_t size_of = 4, uint64_t entity = 0, uint64_t user = 1,
                       std::string_view prop = "reading") {
  return testing::description("gauge", prop, id, size_of, entity, user);
}

// `count` elements of `size_of` bytes, each starting with its u32 `tag`.
std::vector<uint8_t> tagged(std::vector<uint32_t> tags, uint16_t size_of = 4) {
  // Zero-filled, so bytes behind a tag compare equal between expected and read data. An element
  // must hold at least the 4 bytes of its tag: tagged({300}, 8) gives 2C 01 00 00 and then four
  // zeros.
  std::vector<uint8_t> bytes(tags.size() * size_of, 0);
  for (size_t i = 0; i < tags.size(); ++i) store_le(bytes.data() + i * size_of, tags[i]);
  return bytes;
}

// Calling value() without a check is fine for a setup step: these tests have nothing to examine if
// the source itself cannot be made.
std::unique_ptr<Replay> replay_of(const RecordingBuilder& builder) {
  return SingleReplay::from_source(std::make_unique<TestSource>(builder.bytes())).value();
}

// Forwards to a replay it owns and notes what it was asked.
class SpyReplay final : public Replay {
 public:
  explicit SpyReplay(std::unique_ptr<Replay> target) : target_(std::move(target)) {}

  void find_descriptors(std::optional<std::string_view> cls, std::optional<std::string_view> prop,
                        std::optional<uint64_t> entity_id, uint64_t user,
                        std::vector<TrackHandle>& out) const override {
    target_->find_descriptors(cls, prop, entity_id, user, out);
  }
  std::vector<TrackHandle> descriptor_handles() const override {
    return target_->descriptor_handles();
  }
  TimeSpan time_range() const override { return target_->time_range(); }
  Result<std::optional<StreamHeader>> header() override { return target_->header(); }
  std::optional<DescriptorInfo> descriptor_info(TrackHandle handle) const override {
    return target_->descriptor_info(handle);
  }
  Result<uint32_t> count_in_range(std::span<const TrackHandle> handles, TimeRange range) override {
    // Copied, because the span points into storage of the caller that may be gone when the test
    // looks. Noted before forwarding, so a call that fails is noted as well.
    counted.emplace_back(handles.begin(), handles.end());
    return target_->count_in_range(handles, range);
  }
  Result<uint64_t> query_range(std::span<const TrackHandle> handles, TimeRange range,
                               std::span<TrackHandle> out_handles, std::span<int64_t> out_times,
                               std::span<uint8_t> out_bytes) override {
    queried.emplace_back(handles.begin(), handles.end());
    // The room is counted in samples, taken from the times; it shows how much of the output was
    // left for this source.
    rooms.push_back(out_times.size());
    return target_->query_range(handles, range, out_handles, out_times, out_bytes);
  }
  Result<uint64_t> read_payload(TrackHandle handle, int64_t time, uint8_t index,
                                uint32_t occurrence, std::span<uint8_t> destination) override {
    return target_->read_payload(handle, time, index, occurrence, destination);
  }
  Result<uint64_t> payload_length(TrackHandle handle, int64_t time, uint8_t index,
                                  uint32_t occurrence) const override {
    return target_->payload_length(handle, time, index, occurrence);
  }
  uint32_t payload_count(TrackHandle handle, int64_t time, uint8_t index) const override {
    return target_->payload_count(handle, time, index);
  }
  Status read_incremental(ItemHandler* handler) override {
    // Counts calls and not successes, so 0 proves that the merged replay never came to this
    // source.
    ++reads;
    return target_->read_incremental(handler);
  }

  // One entry per call, in call order. An empty inner list is a call with no handles, which
  // differs from no call at all.
  std::vector<std::vector<TrackHandle>> counted, queried;
  std::vector<size_t> rooms;
  int reads = 0;

 private:
  std::unique_ptr<Replay> target_;
};

// The three buffers of a query, sized to agree: one handle and one time per sample, and room *
// size_of bytes. The element size must be that of the queried tracks, or the query refuses the
// buffers.
struct Output {
  explicit Output(size_t room, size_t size_of = 4)
      : handles(room), times(room), bytes(room * size_of) {}
  std::vector<TrackHandle> handles;
  std::vector<int64_t> times;
  std::vector<uint8_t> bytes;
};

// The two recordings of most tests. Both number their tracks from 1, so
// track 1 is in both, with different samples.
//   first:  tracks 1 and 2 (4-byte elements), samples of 1 at 0..2 and of 2
//           at 1, a payload of track 1 at time 5
//   second: tracks 1 (4-byte) and 3 (8-byte), samples of 1 at 10..11, of 3 at
//           12, a payload of track 1 at time 5 with other bytes
RecordingBuilder first_recording() {
  RecordingBuilder builder;
  builder.descriptors({gauge(1, 4, 0, 1), gauge(2, 4, 5, 1)})
      .array(make_handle(1, 4), {0, 1, 2}, tagged({100, 101, 102}))
      .array(make_handle(2, 4), {1}, tagged({200}))
      .payload(make_handle(1, 4), 5, 0, {1, 2, 3}, false)
      .end();
  return builder;
}

RecordingBuilder second_recording() {
  RecordingBuilder builder;
  builder.descriptors({gauge(1, 4, 0, 2), gauge(3, 8, 0, 2, "pressure")})
      .array(make_handle(1, 4), {10, 11}, tagged({110, 111}))
      .block({make_handle(3, 8)}, {12}, tagged({300}, 8))
      .payload(make_handle(1, 4), 5, 0, {9, 8, 7, 6}, true)
      .end();
  return builder;
}

// Merges the two recordings above with a spy around each. The fixture does not read anything
// itself, so a test can look at the state before the first pass or make that pass fail.
class MultiReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto first = std::make_unique<SpyReplay>(replay_of(first_recording()));
    auto second = std::make_unique<SpyReplay>(replay_of(second_recording()));
    // Taken before the moves below, which leave the local pointers null.
    first_ = first.get();
    second_ = second.get();
    std::vector<std::unique_ptr<Replay>> sources;
    sources.push_back(std::move(first));
    sources.push_back(std::move(second));
    replay_ = std::make_unique<MultiReplay>(std::move(sources));
  }

  // Reads everything, keeping the items.
  void read_all() { ASSERT_TRUE(replay_->read_incremental(&collector_).ok()); }

  // Keeps arrival order and repeats, so an item handed twice shows up as a doubled id.
  std::vector<uint32_t> ids_of(SeenItem::Kind kind) const {
    std::vector<uint32_t> ids;
    for (const SeenItem& item : collector_.items) {
      if (item.kind == kind) ids.push_back(item.handle.id);
    }
    return ids;
  }

  std::unique_ptr<MultiReplay> replay_;
  // Not owned: both spies live in the sources that replay_ holds, so these pointers are good only
  // as long as replay_ is.
  SpyReplay* first_ = nullptr;
  SpyReplay* second_ = nullptr;
  Collector collector_;
};

// Ids count from 0 over all sources in the order the descriptions arrive, and the element size
// stays that of the original. Tracks 1 and 2 of the first recording take 0 and 1, so tracks 1 and
// 3 of the second take 2 and 3. They mean something to the replay only after a pass has read the
// descriptions.
const TrackHandle kOurs0 = make_handle(0, 4);  // first's track 1
const TrackHandle kOurs1 = make_handle(1, 4);  // first's track 2
const TrackHandle kOurs2 = make_handle(2, 4);  // second's track 1
const TrackHandle kOurs3 = make_handle(3, 8);  // second's track 3

TEST_F(MultiReplayTest, OursHandlesFollowTheArrivalOrderAcrossSources) {
  read_all();
  std::vector<SeenItem> expected;
  // Builds what the merged pass should hand: the items of one recording with only their handles
  // exchanged. The list of originals starts empty with each call, so track 1 of the second
  // recording becomes kOurs2 and is not mistaken for kOurs0.
  const auto rekeyed = [&](const RecordingBuilder& builder, std::vector<TrackHandle> ours) {
    // ours[k] replaces the k-th distinct original handle of the recording.
    std::vector<TrackHandle> originals;
    for (SeenItem item : builder.all_items()) {
      // Added before the search below, so a description finds its own handle too. This relies on a
      // recording describing its tracks before their samples, and each of them once.
      if (item.kind == SeenItem::Descriptor) originals.push_back(item.handle);
      for (size_t k = 0; k < originals.size(); ++k) {
        if (originals[k] == item.handle) {
          item.handle = ours[k];
          break;
        }
      }
      expected.push_back(item);
    }
  };
  rekeyed(first_recording(), {kOurs0, kOurs1});
  rekeyed(second_recording(), {kOurs2, kOurs3});
  // Compares whole items, so contents and order must survive the merge as well as the handles.
  EXPECT_EQ(collector_.items, expected);

  EXPECT_EQ(replay_->descriptor_handles(),
            (std::vector<TrackHandle>{kOurs0, kOurs1, kOurs2, kOurs3}));
  const auto info = replay_->descriptor_info(kOurs2);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->cls, "gauge");
  EXPECT_EQ(info->prop, "reading");
  EXPECT_EQ(info->user, 2u);
  EXPECT_EQ(replay_->descriptor_info(kOurs3)->prop, "pressure");
  EXPECT_EQ(replay_->descriptor_info(kOurs1)->entity_id, 5u);
}

// Both recordings have a payload under original handle 1, time 5 and index 0. Only the new handle
// tells them apart, and the different lengths, 3 and 4 bytes, make a mix-up visible.
TEST_F(MultiReplayTest, PayloadsOfTracksWithOneOriginalHandleStayApart) {
  read_all();
  std::vector<uint8_t> first(3), second(4);
  ASSERT_EQ(replay_->read_payload(kOurs0, 5, 0, 0, first).value(), 3u);
  EXPECT_EQ(first, (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_EQ(replay_->read_payload(kOurs2, 5, 0, 0, second).value(), 4u);
  EXPECT_EQ(second, (std::vector<uint8_t>{9, 8, 7, 6}));

  // A known track, but its only payload is at time 5.
  const auto absent = replay_->read_payload(kOurs0, 6, 0, 0, first);
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().message(), "No payload header found for query.");
  // The buffer still has 3 bytes while this payload has 4; the size must match, and nothing is cut
  // to fit.
  const auto too_short = replay_->read_payload(kOurs2, 5, 0, 0, first);
  ASSERT_FALSE(too_short.ok());
  EXPECT_EQ(too_short.error().message(),
            "The supplied buffer did not match the payload to obtain.");

  // The lengths come from the payload headers, with the same failures.
  EXPECT_EQ(replay_->payload_length(kOurs0, 5, 0, 0).value(), 3u);
  EXPECT_EQ(replay_->payload_length(kOurs2, 5, 0, 0).value(), 4u);
  EXPECT_EQ(replay_->payload_length(kOurs0, 6, 0, 0).error().message(),
            "No payload header found for query.");
  // An unknown handle fails at the mapping and has its own message, unlike a known track that has
  // no payload at that time.
  EXPECT_EQ(replay_->payload_length(make_handle(99, 4), 5, 0, 0).error().message(),
            "When querying payload, could not map ours to index");
}

TEST_F(MultiReplayTest, QueriesReachEachSourceWithItsOwnHandles) {
  read_all();
  // The handle of the second source comes first here, yet the results below still come in source
  // order.
  const TrackHandle both[] = {kOurs2, kOurs0};
  EXPECT_EQ(replay_->count_in_range(both, {0, 100}).value(), 5u);
  // Both ends of the range count: the sample at 2 comes from the first source and the one at 10
  // from the second. With an open end this would be 1.
  EXPECT_EQ(replay_->count_in_range(both, {2, 10}).value(), 2u);
  // kOurs0 and kOurs2 both turn back into the same original handle, and each source is given only
  // the one that belongs to it.
  ASSERT_EQ(first_->counted.back(), (std::vector<TrackHandle>{make_handle(1, 4)}));
  ASSERT_EQ(second_->counted.back(), (std::vector<TrackHandle>{make_handle(1, 4)}));

  // More room than samples: times 1, 2, 10 and 11 fill 4 of 10 places, so the checks below look at
  // the first 4 only.
  Output out(10);
  ASSERT_EQ(replay_->query_range(both, {1, 11}, out.handles, out.times, out.bytes).value(), 4u);
  // Source by source, without gaps.
  EXPECT_EQ(std::vector<int64_t>(out.times.begin(), out.times.begin() + 4),
            (std::vector<int64_t>{1, 2, 10, 11}));
  EXPECT_EQ(std::vector<TrackHandle>(out.handles.begin(), out.handles.begin() + 4),
            (std::vector<TrackHandle>{kOurs0, kOurs0, kOurs2, kOurs2}));
  EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin(), out.bytes.begin() + 16),
            tagged({101, 102, 110, 111}));
}

// The sizes of the output buffers are checked against the element size in the handle, so a new
// handle that lost the 8 bytes of track 3 would make this query fail or return the wrong bytes.
TEST_F(MultiReplayTest, OursHandleKeepsTheElementSizeOfItsOriginal) {
  read_all();
  const TrackHandle wide[] = {kOurs3};
  Output out(2, 8);
  ASSERT_EQ(replay_->query_range(wide, {kMin, kMax}, out.handles, out.times, out.bytes).value(),
            1u);
  EXPECT_EQ(out.handles[0], kOurs3);
  EXPECT_EQ(out.times[0], 12);
  EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin(), out.bytes.begin() + 8), tagged({300}, 8));
}

TEST_F(MultiReplayTest, SourceWithoutAnyOfTheHandlesIsStillAskedWithAnEmptyList) {
  read_all();
  const TrackHandle second_only[] = {kOurs2};
  EXPECT_EQ(replay_->count_in_range(second_only, {kMin, kMax}).value(), 2u);
  Output out(4);
  EXPECT_EQ(
      replay_->query_range(second_only, {kMin, kMax}, out.handles, out.times, out.bytes).value(),
      2u);
  // The count is 1 and the list in it is empty: the call was made, and it selected nothing. The
  // first source therefore adds no samples, and the second has all 4 places of the output.
  ASSERT_EQ(first_->counted.size(), 1u);
  EXPECT_TRUE(first_->counted[0].empty());
  ASSERT_EQ(first_->queried.size(), 1u);
  EXPECT_TRUE(first_->queried[0].empty());
  EXPECT_EQ(second_->queried.back(), (std::vector<TrackHandle>{make_handle(1, 4)}));
}

TEST_F(MultiReplayTest, QueryStopsAskingOnceTheOutputIsFull) {
  read_all();
  const TrackHandle both[] = {kOurs0, kOurs2};
  // Exactly the three samples of the first source, so no place is left when the second one's turn
  // comes.
  Output full(3);
  EXPECT_EQ(replay_->query_range(both, {kMin, kMax}, full.handles, full.times, full.bytes).value(),
            3u);
  EXPECT_EQ(full.times, (std::vector<int64_t>{0, 1, 2}));
  EXPECT_TRUE(second_->queried.empty());

  // The next source gets the room that is left, and only that.
  Output partial(4);
  EXPECT_EQ(replay_->query_range(both, {kMin, kMax}, partial.handles, partial.times, partial.bytes)
                .value(),
            4u);
  EXPECT_EQ(partial.times, (std::vector<int64_t>{0, 1, 2, 10}));
  EXPECT_EQ(partial.handles.back(), kOurs2);
  // A single entry stands for both queries: the first never got here, and the second left 4 - 3 =
  // 1 place.
  EXPECT_EQ(second_->rooms, (std::vector<size_t>{1}));
}

// A handle is matched as a whole and not by its id alone. Ids 0 and 3 were handed out, but with 4
// and 8 bytes, so (0, 8) and (3, 4) are unknown. Counts and queries then succeed with 0, while a
// payload read has no track to turn to and fails.
TEST_F(MultiReplayTest, HandlesNeverHandedOutSelectNothing) {
  read_all();
  struct Case {
    const char* what;
    TrackHandle handle;
  };
  const Case cases[] = {
      {"an id never handed out", make_handle(4, 4)},
      {"a handed-out id with another element size", make_handle(0, 8)},
      {"a handed-out id with a flag set", TrackHandle{4, 1, 0, 0}},
      {"a handed-out id with another track's element size", make_handle(3, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TrackHandle handles[] = {c.handle};
    EXPECT_EQ(replay_->count_in_range(handles, {kMin, kMax}).value(), 0u);
    // Sized by the handle of the case, so the buffers fit together and the 0 comes from the lookup
    // and not from a refusal.
    Output out(4, c.handle.size_of);
    EXPECT_EQ(
        replay_->query_range(handles, {kMin, kMax}, out.handles, out.times, out.bytes).value(), 0u);
    EXPECT_FALSE(replay_->descriptor_info(c.handle).has_value());
    std::vector<uint8_t> buffer(3);
    const auto payload = replay_->read_payload(c.handle, 5, 0, 0, buffer);
    ASSERT_FALSE(payload.ok());
    EXPECT_EQ(payload.error().message(), "When querying payload, could not map ours to index");
  }
}

TEST_F(MultiReplayTest, OutputsThatDoNotFitTogetherAreRefused) {
  read_all();
  const TrackHandle handles[] = {kOurs0};
  struct Case {
    size_t handles, times, bytes;
  };
  // With 4-byte elements, 4 samples need exactly 16 bytes, so 17 and 15 are both refused. In the
  // two middle cases the bytes fit the times (3 * 4 = 12, 4 * 4 = 16) and only the number of
  // handles disagrees.
  for (const Case c : {Case{4, 4, 17}, Case{4, 3, 12}, Case{3, 4, 16}, Case{4, 4, 15}}) {
    std::vector<TrackHandle> out_handles(c.handles);
    std::vector<int64_t> out_times(c.times);
    std::vector<uint8_t> out_bytes(c.bytes);
    const auto result =
        replay_->query_range(handles, {kMin, kMax}, out_handles, out_times, out_bytes);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Mismatching parameters");
  }
  // An element size of 0 gives no way to relate bytes to samples. It is raised as an exception,
  // unlike the mismatches above, which come back as an error result.
  const TrackHandle empty_elements[] = {make_handle(0, 0)};
  Output out(0);
  EXPECT_THROW(
      (void)replay_->query_range(empty_elements, {kMin, kMax}, out.handles, out.times, out.bytes),
      InternalFault);
  // The same empty buffers are accepted when there are no handles, since there is no element size
  // to check them against.
  EXPECT_EQ(replay_->query_range({}, {kMin, kMax}, out.handles, out.times, out.bytes).value(), 0u);
}

TEST_F(MultiReplayTest, FindDescriptorsAppendsTheMatchesOfEachSourceInOrder) {
  read_all();
  // A handle already in the list must stay in front: the search appends and does not clear.
  std::vector<TrackHandle> out{make_handle(77, 1)};
  // User 0 stands for every user: the matches include tracks of user 1 and of user 2. kOurs3 is
  // left out only because its property is "pressure".
  replay_->find_descriptors(std::nullopt, "reading", std::nullopt, 0, out);
  EXPECT_EQ(out, (std::vector<TrackHandle>{make_handle(77, 1), kOurs0, kOurs1, kOurs2}));

  struct Case {
    const char* what;
    std::optional<std::string_view> cls, prop;
    std::optional<uint64_t> entity;
    uint64_t user;
    std::vector<TrackHandle> expected;
  };
  // An absent filter lets everything through, and the given ones must all hold together. Entity 5
  // belongs to track 2 of the first recording alone.
  const Case cases[] = {
      {"every track",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       0,
       {kOurs0, kOurs1, kOurs2, kOurs3}},
      {"one user", "gauge", std::nullopt, std::nullopt, 2, {kOurs2, kOurs3}},
      {"one entity", std::nullopt, std::nullopt, 5, 0, {kOurs1}},
      {"another class", "meter", std::nullopt, std::nullopt, 0, {}},
      {"one property of one user", std::nullopt, "pressure", 0, 2, {kOurs3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TrackHandle> found;
    replay_->find_descriptors(c.cls, c.prop, c.entity, c.user, found);
    EXPECT_EQ(found, c.expected);
  }
}

TEST_F(MultiReplayTest, WithoutAHandlerDescriptionsStillGetTheirOursHandles) {
  // The new handles are given out by the merged replay as it reads, so they do not depend on
  // anyone receiving the items.
  ASSERT_TRUE(replay_->read_incremental(nullptr).ok());
  EXPECT_EQ(replay_->descriptor_handles(),
            (std::vector<TrackHandle>{kOurs0, kOurs1, kOurs2, kOurs3}));
  const TrackHandle handles[] = {kOurs2};
  Output out(2);
  ASSERT_EQ(replay_->query_range(handles, {kMin, kMax}, out.handles, out.times, out.bytes).value(),
            2u);
  EXPECT_EQ(out.handles, (std::vector<TrackHandle>{kOurs2, kOurs2}));
  // Every source was read to its end: a pass with a handler now hands nothing.
  ASSERT_TRUE(replay_->read_incremental(&collector_).ok());
  EXPECT_TRUE(collector_.items.empty());
}

TEST_F(MultiReplayTest, TimeRangeSpansEverySource) {
  // An empty span begins at kMax. No sample time is greater, so taking the smaller of two
  // beginnings lets real samples win.
  EXPECT_EQ(replay_->time_range().first, kMax) << "nothing read yet";
  read_all();
  const TimeSpan span = replay_->time_range();
  EXPECT_EQ(span.first, 0);
  // The latest sample is that of the second recording's track 3 and the earliest is the first
  // recording's at 0, so the duration is 12 - 0.
  EXPECT_EQ(span.last, 12);
  EXPECT_EQ(span.duration, 12);
}

TEST_F(MultiReplayTest, HeaderIsTheFirstSources) {
  // No pass has run yet: the header can be had before any record is read.
  const auto header = replay_->header();
  ASSERT_TRUE(header.ok());
  ASSERT_TRUE(header->has_value());
  EXPECT_EQ((*header)->application, dialect_word());
}

TEST_F(MultiReplayTest, HandlerErrorEndsTheReadAndTheNextReadGoesOn) {
  collector_.fail_at = 1;  // the second descriptor item of the first source
  const Status failed = replay_->read_incremental(&collector_);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "handler refuses");
  // The error stops the pass inside the first source, so the second is not even asked.
  EXPECT_EQ(second_->reads, 0);

  // The same collector accepts the item this time. Reading takes up at the refused item:
  // description 0 was accepted before and must not come again, or the ids below would begin with
  // 0, 0.
  read_all();
  // The refused description comes again with the ours handle it got first,
  // and the ids go on without a gap.
  EXPECT_EQ(ids_of(SeenItem::Descriptor), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(replay_->descriptor_handles().size(), 4u);
  // One data item for each array or block: tracks 1 and 2 of the first recording, then 1 and 3 of
  // the second.
  EXPECT_EQ(ids_of(SeenItem::Data), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST(MultiReplay, TrackDescribedTwiceKeepsOneOursHandle) {
  RecordingBuilder builder;
  builder.descriptors({gauge(1)})
      .array(make_handle(1, 4), {0}, tagged({1}))
      .descriptors({gauge(1), gauge(2)})
      .array(make_handle(1, 4), {1}, tagged({2}));
  std::vector<std::unique_ptr<Replay>> sources;
  sources.push_back(replay_of(builder));
  MultiReplay replay(std::move(sources));
  Collector collector;
  ASSERT_TRUE(replay.read_incremental(&collector).ok());
  std::vector<uint32_t> ids;
  for (const SeenItem& item : collector.items) ids.push_back(item.handle.id);
  // In order: description of track 1, its array, then the second record with track 1 again (still
  // 0) and track 2 (now 1), and the last array of track 1. A new handle for the repeat would split
  // one track into two.
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 0, 0, 1, 0}));
  EXPECT_EQ(replay.descriptor_handles(), (std::vector<TrackHandle>{kOurs0, kOurs1}));
}

// Handles are looked up per source, so the description in the second recording does not help track
// 1 of the first.
TEST(MultiReplay, ItemsOfTracksTheirSourceNeverDescribedAreSkipped) {
  // Track 1 is described by the second recording only.
  RecordingBuilder first;
  // Of these records only the description of track 2, its element in the block and its own array
  // may arrive. The block is not dropped as a whole: its element of track 1 at time 1 goes and
  // that of track 2 at time 2 stays.
  first.descriptors({gauge(2)})
      .array(make_handle(1, 4), {0}, tagged({1}))
      .payload(make_handle(1, 4), 0, 0, {5}, false)
      .block({make_handle(1, 4), make_handle(2, 4)}, {1, 2}, tagged({2, 3}))
      .array(make_handle(2, 4), {3}, tagged({4}));
  RecordingBuilder second;
  second.descriptors({gauge(1)}).array(make_handle(1, 4), {7}, tagged({7}));
  std::vector<std::unique_ptr<Replay>> sources;
  sources.push_back(replay_of(first));
  sources.push_back(replay_of(second));
  MultiReplay replay(std::move(sources));

  Collector collector;
  ASSERT_TRUE(replay.read_incremental(&collector).ok());
  std::vector<std::pair<SeenItem::Kind, uint32_t>> seen;
  std::vector<int64_t> data_times;
  for (const SeenItem& item : collector.items) {
    seen.emplace_back(item.kind, item.handle.id);
    data_times.insert(data_times.end(), item.times.begin(), item.times.end());
  }
  // Track 2 of the first source takes id 0, as the undescribed track uses up no id. Track 1 of the
  // second source then gets 1. The times 2, 3 and 7 confirm which samples got through.
  const std::vector<std::pair<SeenItem::Kind, uint32_t>> expected{{SeenItem::Descriptor, 0},
                                                                  {SeenItem::Data, 0},
                                                                  {SeenItem::Data, 0},
                                                                  {SeenItem::Descriptor, 1},
                                                                  {SeenItem::Data, 1}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(data_times, (std::vector<int64_t>{2, 3, 7}));
}

TEST(MultiReplay, DamagedRecordOfASourceIsReportedWithItsSourceAndTheReadGoesOn) {
  RecordingBuilder first;
  first.descriptors({gauge(1)});
  RecordingBuilder second;
  second.descriptors({gauge(1)})
      .payload(make_handle(1, 4), 0, 0, {5}, false)
      .array(make_handle(1, 4), {7}, tagged({7}));
  // A copy is changed, so the builder's record offsets still apply and can be compared with the
  // report.
  std::vector<uint8_t> damaged = second.bytes();
  damaged[second.records()[1].start + 5] = 9;  // a raw payload of 9 bytes storing 1
  std::vector<std::unique_ptr<Replay>> sources;
  sources.push_back(replay_of(first));
  sources.push_back(SingleReplay::from_source(std::make_unique<TestSource>(damaged)).value());
  MultiReplay replay(std::move(sources));

  Collector collector;
  // Damage inside one record is reported to the handler and does not fail the pass.
  ASSERT_TRUE(replay.read_incremental(&collector).ok());
  ASSERT_EQ(collector.skipped_reports.size(), 1u);
  const Error& report = collector.skipped_reports[0];
  // Sources are counted from 0, so this is the second one. The merged replay puts its own message
  // around the report of the source, whose messages follow as causes from the outer to the inner.
  EXPECT_EQ(report.message(), "In source 1 of the merged recording");
  ASSERT_EQ(report.cause_count(), 2u);
  EXPECT_EQ(report.cause(0).message,
            "Skipped the damaged record at offset " + std::to_string(second.records()[1].start));
  EXPECT_EQ(report.cause(1).message, "Recording corrupt");
  ASSERT_EQ(collector.items.size(), 3u);  // two descriptions and the array behind the payload
  EXPECT_EQ(collector.items[2].times, std::vector<int64_t>{7});
}

TEST(MultiReplay, ErrorOfASourceEndsTheReadBeforeTheSourcesAfterIt) {
  std::vector<uint8_t> broken = testing::stream_header_bytes();
  testing::append_record(broken, 0, {});
  auto second = std::make_unique<SpyReplay>(replay_of(first_recording()));
  SpyReplay* spy = second.get();
  std::vector<std::unique_ptr<Replay>> sources;
  sources.push_back(SingleReplay::from_source(std::make_unique<TestSource>(broken)).value());
  sources.push_back(std::move(second));
  MultiReplay replay(std::move(sources));
  // The second pass fails in the same way: the failing source is not skipped on a retry, and the
  // one behind it stays unread.
  for (int pass = 0; pass < 2; ++pass) {
    const Status status = replay.read_incremental(nullptr);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "Format wrong");
  }
  EXPECT_EQ(spy->reads, 0);
}

TEST(MultiReplay, HeaderComesFromTheFirstSourceOnly) {
  // Long enough to hold a header, so this is a wrong stream and not one that is still too short.
  std::vector<uint8_t> not_a_stream(32, 0x41);
  std::vector<std::unique_ptr<Replay>> sources;
  sources.push_back(replay_of(first_recording()));
  sources.push_back(SingleReplay::from_source(std::make_unique<TestSource>(not_a_stream)).value());
  MultiReplay replay(std::move(sources));
  // Succeeds although the second source has no valid header, which comes to light only when the
  // pass below reaches it.
  ASSERT_TRUE(replay.header().ok());
  EXPECT_TRUE(replay.header()->has_value());
  const Status status = replay.read_incremental(nullptr);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "No stream header found.");
  EXPECT_EQ(replay.descriptor_handles().size(), 2u) << "the first source was read";
}

// Only the header is an error here, as there is no source to take it from. The read, the count,
// the query and the search all succeed and find nothing.
TEST(MultiReplay, WithoutSourcesItIsAnEmptyRecording) {
  MultiReplay replay(std::vector<std::unique_ptr<Replay>>{});
  const auto header = replay.header();
  ASSERT_FALSE(header.ok());
  EXPECT_EQ(header.error().message(), "No recording present");
  Collector collector;
  EXPECT_TRUE(replay.read_incremental(&collector).ok());
  EXPECT_TRUE(collector.items.empty());
  const TrackHandle handles[] = {kOurs0};
  EXPECT_EQ(replay.count_in_range(handles, {kMin, kMax}).value(), 0u);
  Output out(2);
  EXPECT_EQ(replay.query_range(handles, {kMin, kMax}, out.handles, out.times, out.bytes).value(),
            0u);
  EXPECT_TRUE(replay.descriptor_handles().empty());
  std::vector<TrackHandle> found;
  replay.find_descriptors(std::nullopt, std::nullopt, std::nullopt, 0, found);
  EXPECT_TRUE(found.empty());
}

// A stream of only the two header words, with the given versions.
std::unique_ptr<Replay> headed(Version stream, Version application) {
  // The first word carries the stream version and the second the application version. Giving them
  // different numbers lets a test tell the words, and the sources, apart.
  const StreamHeader header{FormatId::pack(kStreamMagic, stream),
                            FormatId::pack(kDialectMagic, application)};
  const auto bytes = header.encode();
  return SingleReplay::from_source(
             std::make_unique<TestSource>(std::vector<uint8_t>(bytes.begin(), bytes.end())))
      .value();
}

// The argument order becomes the source order. The pointers are pushed one by one because a braced
// list would need to copy them, and a unique_ptr can only be moved.
std::vector<std::unique_ptr<Replay>> sources_of(std::unique_ptr<Replay> a,
                                                std::unique_ptr<Replay> b) {
  std::vector<std::unique_ptr<Replay>> sources;
  sources.push_back(std::move(a));
  sources.push_back(std::move(b));
  return sources;
}

TEST(MultiReplay, SourceHeadersListEverySourceInOrder) {
  const Version v2{2, 0, 0, 0}, v2_1{2, 1, 0, 0}, v4{4, 0, 0, 0}, v5{5, 0, 0, 0};
  // Too few bytes for a header count as a header that is absent, not as an error. The 32 wrong
  // bytes in the next test do fail.
  std::vector<uint8_t> too_short{'V', 'R', 'L', 'N', 0};
  // A merged source contributes each of its own sources.
  auto nested = std::make_unique<MultiReplay>(sources_of(
      headed(v2_1, v5),
      SingleReplay::from_source(std::make_unique<TestSource>(too_short)).value()));
  MultiReplay replay(sources_of(headed(v2, v4), std::move(nested)));

  const auto headers = replay.source_headers();
  ASSERT_TRUE(headers.ok());
  // One from the plain source and two from the nested replay, laid out flat: 1 + 2 = 3.
  ASSERT_EQ(headers->size(), 3u);
  ASSERT_TRUE((*headers)[0].has_value());
  EXPECT_EQ(FormatId::version((*headers)[0]->stream).minor, 0);
  EXPECT_EQ(FormatId::version((*headers)[0]->application).major, 4);
  ASSERT_TRUE((*headers)[1].has_value());
  EXPECT_EQ(FormatId::version((*headers)[1]->stream).minor, 1);
  EXPECT_EQ(FormatId::version((*headers)[1]->application).major, 5);
  EXPECT_FALSE((*headers)[2].has_value()) << "a stream shorter than its header";
  // The header alone stays the first source's.
  EXPECT_EQ(FormatId::version(replay.header().value()->application).major, 4);
}

// The whole list is given up for one failing source. The good header of the source behind it is
// not returned in part.
TEST(MultiReplay, SourceHeadersEndAtTheFirstFailingSource) {
  std::vector<uint8_t> not_a_stream(32, 0x41);
  MultiReplay replay(sources_of(
      SingleReplay::from_source(std::make_unique<TestSource>(not_a_stream)).value(),
      headed({2, 0, 0, 0}, {4, 0, 0, 0})));
  const auto headers = replay.source_headers();
  ASSERT_FALSE(headers.ok());
  EXPECT_EQ(headers.error().message(), "No stream header found.");

  MultiReplay none(std::vector<std::unique_ptr<Replay>>{});
  const auto empty = none.source_headers();
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message(), "No recording present");
}

TEST(SingleReplay, SourceHeadersAreItsOwnHeader) {
  auto replay = headed({2, 3, 4, 0}, {4, 5, 6, 0});
  const auto headers = replay->source_headers();
  ASSERT_TRUE(headers.ok());
  ASSERT_EQ(headers->size(), 1u);
  ASSERT_TRUE((*headers)[0].has_value());
  EXPECT_EQ((*headers)[0]->stream, replay->header().value()->stream);
  EXPECT_EQ((*headers)[0]->application, replay->header().value()->application);
}

// Sources without samples must leave the span untouched, whether there are no sources, one with
// descriptions only or one without records. Each case ends in the same empty span.
TEST(MultiReplay, TimeRangeOfRecordingsWithoutSamplesIsThatOfAnEmptyOne) {
  const TimeSpan empty{-kMax, kMax, 0};
  const auto check = [&](MultiReplay& replay) {
    const TimeSpan span = replay.time_range();
    EXPECT_EQ(span.duration, empty.duration);
    EXPECT_EQ(span.first, empty.first);
    EXPECT_EQ(span.last, empty.last);
  };
  MultiReplay none(std::vector<std::unique_ptr<Replay>>{});
  check(none);

  RecordingBuilder descriptions_only;
  descriptions_only.descriptors({gauge(1)});
  std::vector<std::unique_ptr<Replay>> sources;
  sources.push_back(replay_of(descriptions_only));
  sources.push_back(replay_of(RecordingBuilder()));
  MultiReplay without_samples(std::move(sources));
  ASSERT_TRUE(without_samples.read_incremental(nullptr).ok());
  check(without_samples);
}

TEST(MultiReplay, TimeRangeFoldsNegativeAndLateSpans) {
  RecordingBuilder early, late;
  early.descriptors({gauge(1)}).array(make_handle(1, 4), {-50, -20}, tagged({1, 2}));
  late.descriptors({gauge(1)}).array(make_handle(1, 4), {30, 90}, tagged({1, 2}));
  // The later recording is the first source, so the beginning must come from source 1 and the end
  // from source 0: 90 - (-50) = 140. Taking the ends by source order would give the wrong span.
  std::vector<std::unique_ptr<Replay>> sources;
  sources.push_back(replay_of(late));
  sources.push_back(replay_of(early));
  MultiReplay replay(std::move(sources));
  ASSERT_TRUE(replay.read_incremental(nullptr).ok());
  const TimeSpan span = replay.time_range();
  EXPECT_EQ(span.first, -50);
  EXPECT_EQ(span.last, 90);
  EXPECT_EQ(span.duration, 140);
}

class MultiReplayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test runs on one machine out of each other's directories, which
    // matters because TearDown deletes the whole directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("tamsil-multi-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const RecordingBuilder& builder) {
    const std::string path = (dir_ / name).string();
    // Binary mode, since text mode may change line-end bytes on some platforms and so damage the
    // recording.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(builder.bytes().data()),
              static_cast<std::streamsize>(builder.bytes().size()));
    // The stream is closed on leaving, so the file is complete before a test opens it by the
    // returned path.
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(MultiReplayFiles, OpensEveryPathInOrder) {
  const std::vector<std::string> paths{write("a.tamsil", first_recording()),
                                       write("b.tamsil", second_recording())};
  auto replay = MultiReplay::open(paths);
  ASSERT_TRUE(replay.ok());
  EXPECT_EQ((*replay)->source_count(), 2u);
  Collector collector;
  ASSERT_TRUE((*replay)->read_incremental(&collector).ok());
  // Two tracks from each file. The last time, 12, occurs only in the second, so both were read.
  EXPECT_EQ((*replay)->descriptor_handles().size(), 4u);
  EXPECT_EQ((*replay)->time_range().last, 12);
}

TEST_F(MultiReplayFiles, PathThatCannotBeOpenedFailsTheWhole) {
  const std::vector<std::string> paths{write("a.tamsil", first_recording()),
                                       (dir_ / "missing.tamsil").string()};
  // The first file is good, but no partly opened replay is returned, and the kind of the system's
  // error is kept for the caller.
  const auto replay = MultiReplay::open(paths);
  ASSERT_FALSE(replay.ok());
  EXPECT_EQ(replay.error().os_kind(), OsErrorKind::NotFound);
  // No paths at all is not a failure: it opens as a replay with 0 sources.
  auto none = MultiReplay::open({});
  ASSERT_TRUE(none.ok());
  EXPECT_EQ((*none)->source_count(), 0u);
}

}  // namespace
}  // namespace tamsil
