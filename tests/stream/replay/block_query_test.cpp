// Queries over compressed blocks read by a reading pass that handed their
// items on: they look only at the blocks of the range that hold the asked
// tracks, take the samples of a block that lies within the range from its
// layout, and decode each block once while the ChunkLru holds it (counted by
// SingleReplay::blocks_decoded, not timed); they find the blocks of a track
// from its list of blocks, so a count looks at no block it takes whole and a
// copy at no block without the track (blocks_examined). Their answers are
// the same as those of a replay that read only the headers.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "stream/endian.hpp"
#include "stream/replay/single_replay.hpp"
#include "stream/support/recording.hpp"
#include "stream/transport/memory_receiver.hpp"

namespace tamsil {
namespace {

using testing::RecordingBuilder;
using testing::TestSource;

const TrackHandle kA = make_handle(1, 4);
const TrackHandle kB = make_handle(2, 8);
const TrackHandle kC = make_handle(3, 64);

// The element of track `handle` at `time`: its bytes name both.
std::vector<uint8_t> element(TrackHandle handle, int64_t time) {
  std::vector<uint8_t> bytes(handle.size_of, 0);
  store_le(bytes.data(), static_cast<uint32_t>(handle.id * 100000 + time));
  return bytes;
}

struct Sample {
  TrackHandle handle;
  int64_t time;
};

// One block of the samples, in order.
void add_block(RecordingBuilder& builder, const std::vector<Sample>& samples) {
  std::vector<TrackHandle> keys;
  std::vector<int64_t> times;
  std::vector<uint8_t> data;
  for (const Sample& s : samples) {
    keys.push_back(s.handle);
    times.push_back(s.time);
    const auto bytes = element(s.handle, s.time);
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  builder.block(keys, times, data);
}

// Blocks 0..19, one instant each (time 10 b): A in every block, B in blocks
// 0..9 only (after A, and twice in block 3); then one block spread over
// times 200..209, with A at even and B at odd times.
RecordingBuilder recording() {
  RecordingBuilder builder;
  builder.descriptors({testing::description("t", "a", 1, 4), testing::description("t", "b", 2, 8)});
  for (int64_t b = 0; b < 20; ++b) {
    std::vector<Sample> samples{{kA, 10 * b}};
    if (b < 10) samples.push_back({kB, 10 * b});
    if (b == 3) samples.push_back({kB, 10 * b});
    add_block(builder, samples);
  }
  std::vector<Sample> spread;
  for (int64_t t = 200; t < 210; ++t) spread.push_back({t % 2 == 0 ? kA : kB, t});
  add_block(builder, spread);
  builder.end();
  return builder;
}

std::unique_ptr<SingleReplay> replay_of(const RecordingBuilder& builder, bool with_handler) {
  auto replay = SingleReplay::from_source(std::make_unique<TestSource>(builder.bytes())).value();
  FunctionHandler accept_all([](const ReplayItem&) { return ok_status(); });
  EXPECT_TRUE(replay->read_incremental(with_handler ? &accept_all : nullptr).ok());
  return replay;
}

struct Found {
  std::vector<TrackHandle> handles;
  std::vector<int64_t> times;
  std::vector<uint8_t> bytes;
};

Found copy(SingleReplay& replay, std::vector<TrackHandle> handles, TimeRange range,
           size_t room = 64) {
  const size_t size_of = handles.front().size_of;
  Found out{std::vector<TrackHandle>(room), std::vector<int64_t>(room),
            std::vector<uint8_t>(room * size_of)};
  const uint64_t written =
      replay.query_range(handles, range, out.handles, out.times, out.bytes).value();
  out.handles.resize(written);
  out.times.resize(written);
  out.bytes.resize(written * size_of);
  return out;
}

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

struct Case {
  const char* what;
  std::vector<TrackHandle> handles;
  TimeRange range;
  uint32_t count;
  uint64_t counting_decodes;  // blocks a count reads from the stream
  uint64_t copying_decodes;   // blocks the first copy reads
};

const Case kCases[] = {
    {"A over whole blocks", {kA}, {50, 99}, 5, 0, 5},
    {"B where only some blocks hold it", {kB}, {0, 199}, 11, 0, 10},
    {"B where no block holds it", {kB}, {100, 199}, 0, 0, 0},
    {"both tracks", {kA, kB}, {20, 40}, 7, 0, 3},
    {"the spread block, in part", {kA}, {203, 206}, 2, 1, 1},
    {"the spread block, whole", {kB}, {200, 209}, 5, 0, 1},
    {"everything", {kA, kB}, {kMin, kMax}, 41, 0, 21},
    {"an empty range", {kA}, {30, 20}, 0, 0, 0},
};

TEST(BlockQueryTest, QueriesReadOnlyTheBlocksThatHoldTheTracksInTheRange) {
  const RecordingBuilder builder = recording();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto replay = replay_of(builder, true);
    EXPECT_EQ(replay->count_in_range(c.handles, c.range).value(), c.count);
    EXPECT_EQ(replay->blocks_decoded(), c.counting_decodes);
    const uint64_t before = replay->blocks_decoded();
    const Found found = copy(*replay, c.handles, c.range);
    EXPECT_EQ(found.times.size(), c.count);
    EXPECT_EQ(replay->blocks_decoded() - before, c.copying_decodes);
    // Held in the ChunkLru: the same copy again reads nothing.
    const uint64_t again = replay->blocks_decoded();
    EXPECT_EQ(copy(*replay, c.handles, c.range).times, found.times);
    EXPECT_EQ(replay->blocks_decoded(), again);
  }
}

// What the layouts answer is what the keys themselves answer: the same
// samples, in the same order, with the same bytes, also when the output is
// full early.
TEST(BlockQueryTest, AnswersAreThoseOfAReplayThatReadOnlyTheHeaders) {
  const RecordingBuilder builder = recording();
  const auto indexed = replay_of(builder, true);
  const auto headers_only = replay_of(builder, false);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(indexed->count_in_range(c.handles, c.range).value(),
              headers_only->count_in_range(c.handles, c.range).value());
    for (size_t room : {size_t{64}, size_t{3}, size_t{1}}) {
      const Found a = copy(*indexed, c.handles, c.range, room);
      const Found b = copy(*headers_only, c.handles, c.range, room);
      EXPECT_EQ(a.handles, b.handles) << room;
      EXPECT_EQ(a.times, b.times) << room;
      EXPECT_EQ(a.bytes, b.bytes) << room;
    }
  }
}

// A block whose header states a span its times leave is not taken whole by
// a count: its samples are counted one by one, as without a layout.
TEST(BlockQueryTest, ABlockWhoseStatedSpanItsTimesLeaveIsCountedSampleBySample) {
  RecordingBuilder builder;
  builder.descriptors({testing::description("t", "a", 1, 4)});
  add_block(builder, {{kA, 10}, {kA, 20}, {kA, 30}});
  builder.end();
  std::vector<uint8_t> bytes = builder.bytes();
  // The block header's smallest time, 10, becomes 15: the sample at 10 is
  // outside the span the header states.
  const size_t header = builder.records()[1].start + 5;
  store_le(bytes.data() + header, int64_t{15});
  auto replay = SingleReplay::from_source(std::make_unique<TestSource>(bytes)).value();
  FunctionHandler accept_all([](const ReplayItem&) { return ok_status(); });
  ASSERT_TRUE(replay->read_incremental(&accept_all).ok());
  const TrackHandle handles[] = {kA};
  EXPECT_EQ(replay->count_in_range(handles, TimeRange{12, 30}).value(), 2u);
  EXPECT_EQ(replay->blocks_decoded(), 1u) << "the keys and times were read";
}

// `count` blocks of one instant each (time 10 b), each holding A, B and C.
RecordingBuilder sampled_every_block(int64_t count) {
  RecordingBuilder builder;
  builder.descriptors({testing::description("t", "a", 1, 4), testing::description("t", "b", 2, 8),
                       testing::description("t", "c", 3, 64)});
  for (int64_t b = 0; b < count; ++b)
    add_block(builder, {{kA, 10 * b}, {kB, 10 * b}, {kC, 10 * b}});
  builder.end();
  return builder;
}

// A copy of one track keeps that track's samples of the blocks it decodes
// (in slices of 64 blocks), so a later copy of the track decodes only the
// blocks of its range that no copy of it has taken, and takes a block held
// whole from the ChunkLru.
TEST(BlockQueryTest, CopiesOfOneTrackDecodeOnlyTheBlocksNotTakenBefore) {
  const RecordingBuilder builder = sampled_every_block(100);
  const auto replay = replay_of(builder, true);
  const auto headers_only = replay_of(builder, false);
  struct Step {
    const char* what;
    std::vector<TrackHandle> handles;
    TimeRange range;
    uint64_t decodes;
  };
  const Step steps[] = {
      {"A over blocks 10..29", {kA}, {100, 299}, 20},
      {"A over blocks 20..49, of which 30..49 are new", {kA}, {200, 499}, 20},
      {"A over blocks 10..49 again", {kA}, {100, 499}, 0},
      {"B over blocks 10..29: A's slice holds nothing of B", {kB}, {100, 299}, 20},
      {"A and B over blocks 60..69, kept whole", {kA, kB}, {600, 699}, 10},
      {"A over blocks 60..69, taken from the whole blocks", {kA}, {600, 699}, 0},
      {"A over blocks 60..99, across two slices", {kA}, {600, 999}, 30},
      {"A over blocks 60..99 again", {kA}, {600, 999}, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const uint64_t before = replay->blocks_decoded();
    const Found found = copy(*replay, step.handles, step.range);
    EXPECT_EQ(replay->blocks_decoded() - before, step.decodes);
    const Found expected = copy(*headers_only, step.handles, step.range);
    EXPECT_EQ(found.handles, expected.handles);
    EXPECT_EQ(found.times, expected.times);
    EXPECT_EQ(found.bytes, expected.bytes);
  }
}

TEST(BlockQueryTest, ASliceHoldsTheSamplesOfItsTrackAlone) {
  const RecordingBuilder builder = sampled_every_block(100);
  const auto replay = replay_of(builder, true);
  EXPECT_EQ(copy(*replay, {kA}, {kMin, kMax}, 128).times.size(), 100u);
  EXPECT_EQ(replay->blocks_decoded(), 100u);
  // 100 samples of 4 bytes and their times, and two slices' block indexes;
  // the blocks whole would hold the 80 data bytes of each.
  EXPECT_EQ(replay->chunk_cache().size(), 2u);
  EXPECT_EQ(replay->chunk_cache().weight(), 100u * (4 + 8) + 2u * 64 * 4);
}

// Blocks that arrive after a copy are added to the slice they belong to when
// a later copy asks for them.
TEST(BlockQueryTest, ASliceTakesTheBlocksThatArriveLater) {
  const RecordingBuilder builder = sampled_every_block(40);
  auto receiver = std::make_unique<MemoryReceiver>();
  MemoryReceiver* feed = receiver.get();
  const auto replay = SingleReplay::from_receiver(std::move(receiver));
  FunctionHandler accept_all([](const ReplayItem&) { return ok_status(); });
  const std::span<const uint8_t> bytes = builder.bytes();
  const size_t split = builder.records()[20].end;  // the descriptions and blocks 0..19
  feed->deliver(bytes.first(split));
  ASSERT_TRUE(replay->read_incremental(&accept_all).ok());
  EXPECT_EQ(copy(*replay, {kA}, {kMin, kMax}).times.size(), 20u);
  EXPECT_EQ(replay->blocks_decoded(), 20u);

  feed->deliver(bytes.subspan(split));
  ASSERT_TRUE(replay->read_incremental(&accept_all).ok());
  const Found found = copy(*replay, {kA}, {kMin, kMax});
  EXPECT_EQ(replay->blocks_decoded(), 40u) << "only the blocks that arrived are decoded";
  const Found expected = copy(*replay_of(builder, false), {kA}, {kMin, kMax});
  EXPECT_EQ(found.times, expected.times);
  EXPECT_EQ(found.bytes, expected.bytes);
}

const TrackHandle kS = make_handle(4, 4);  // a sparse track, of the size of A

// `count` blocks of `width` samples of A each (times width b .. width b +
// width - 1), with one sample of S in every `every`th block, in its middle.
RecordingBuilder sparse(int64_t count, int64_t width, int64_t every) {
  RecordingBuilder builder;
  builder.descriptors({testing::description("t", "a", 1, 4), testing::description("t", "s", 4, 4)});
  for (int64_t b = 0; b < count; ++b) {
    std::vector<Sample> samples;
    for (int64_t t = width * b; t < width * (b + 1); ++t) samples.push_back({kA, t});
    if (b % every == every / 2)
      samples.insert(samples.begin() + width / 2, {kS, width * b + width / 2});
    add_block(builder, samples);
  }
  builder.end();
  return builder;
}

struct Visits {
  const char* what;
  int64_t width;  // of each block, in time
  std::vector<TrackHandle> handles;
  TimeRange range;
  uint32_t count;
  uint64_t counting_examined;  // blocks a count looks at
  uint64_t copying_examined;   // blocks a copy looks at
};

// 1000 blocks, S in blocks 50, 150, ..., 950.
const Visits kVisits[] = {
    {"S over all, blocks of one instant", 1, {kS}, {kMin, kMax}, 10, 0, 10},
    {"S over all, blocks of ten instants", 10, {kS}, {kMin, kMax}, 10, 0, 10},
    {"S over blocks 100..899 whole", 10, {kS}, {1000, 8999}, 8, 0, 8},
    {"S where the range cuts the blocks that hold it", 10, {kS}, {1503, 8507}, 8, 2, 8},
    {"S where the cut blocks' samples lie outside", 10, {kS}, {1506, 8504}, 6, 2, 8},
    {"S between its blocks", 10, {kS}, {1510, 2499}, 0, 0, 0},
    {"A and S over blocks 140..159", 10, {kA, kS}, {1400, 1599}, 201, 0, 20},
    {"S twice", 1, {kS, kS}, {kMin, kMax}, 10, 0, 10},
};

TEST(BlockQueryTest, QueriesLookOnlyAtTheBlocksThatHoldTheTrack) {
  for (const Visits& c : kVisits) {
    SCOPED_TRACE(c.what);
    const RecordingBuilder builder = sparse(1000, c.width, 100);
    const auto replay = replay_of(builder, true);
    EXPECT_EQ(replay->count_in_range(c.handles, c.range).value(), c.count);
    EXPECT_EQ(replay->blocks_examined(), c.counting_examined);
    const uint64_t before = replay->blocks_examined();
    const Found found = copy(*replay, c.handles, c.range, 512);
    EXPECT_EQ(found.times.size(), c.count);
    EXPECT_EQ(replay->blocks_examined() - before, c.copying_examined);
    const auto headers_only = replay_of(builder, false);
    EXPECT_EQ(headers_only->count_in_range(c.handles, c.range).value(), c.count);
    const Found expected = copy(*headers_only, c.handles, c.range, 512);
    EXPECT_EQ(found.handles, expected.handles);
    EXPECT_EQ(found.times, expected.times);
    EXPECT_EQ(found.bytes, expected.bytes);
  }
}

// The answers of `replay` and `reference` agree over ranges that cut blocks,
// take them whole or hold none, for each track and for both.
void expect_same_answers(SingleReplay& replay, SingleReplay& reference) {
  const TimeRange ranges[] = {{kMin, kMax}, {0, 0},       {1503, 8507}, {2000, 2999},
                              {4444, 4446}, {9000, kMax}, {30, 20}};
  const std::vector<TrackHandle> asked[] = {{kA}, {kS}, {kS, kA}};
  for (const TimeRange& range : ranges) {
    for (const std::vector<TrackHandle>& handles : asked) {
      SCOPED_TRACE(std::to_string(range.start) + ".." + std::to_string(range.end));
      EXPECT_EQ(replay.count_in_range(handles, range).value(),
                reference.count_in_range(handles, range).value());
      for (size_t room : {size_t{4096}, size_t{5}}) {
        const Found a = copy(replay, handles, range, room);
        const Found b = copy(reference, handles, range, room);
        EXPECT_EQ(a.handles, b.handles);
        EXPECT_EQ(a.times, b.times);
        EXPECT_EQ(a.bytes, b.bytes);
      }
    }
  }
}

// A network replay whose blocks arrive in parts, one part read by a pass
// without a handler (its blocks have no layout): after each part its
// answers are those of a replay of the bytes so far that read only the
// headers, and a count looks only at the blocks without a layout.
TEST(BlockQueryTest, BlocksThatArriveLaterJoinTheTracksLists) {
  const RecordingBuilder builder = sparse(1000, 10, 100);
  auto receiver = std::make_unique<MemoryReceiver>();
  MemoryReceiver* feed = receiver.get();
  const auto replay = SingleReplay::from_receiver(std::move(receiver));
  FunctionHandler accept_all([](const ReplayItem&) { return ok_status(); });
  const std::span<const uint8_t> bytes = builder.bytes();
  // Records: the descriptions, blocks 0..999, the end.
  const size_t parts[] = {builder.records()[120].end, builder.records()[300].end,
                          builder.records()[555].end, builder.records()[556].end, bytes.size()};
  size_t delivered = 0;
  for (size_t part = 0; part < std::size(parts); ++part) {
    SCOPED_TRACE(part);
    feed->deliver(bytes.subspan(delivered, parts[part] - delivered));
    delivered = parts[part];
    ASSERT_TRUE(replay->read_incremental(part == 1 ? nullptr : &accept_all).ok());
    const auto reference = SingleReplay::from_source(std::make_unique<TestSource>(
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + delivered)));
    ASSERT_TRUE(reference.value()->read_incremental(nullptr).ok());
    expect_same_answers(*replay, *reference.value());
  }
  // Blocks 120..299 have no layout.
  const TrackHandle handles[] = {kS};
  const uint64_t before = replay->blocks_examined();
  EXPECT_EQ(replay->count_in_range(handles, TimeRange{kMin, kMax}).value(), 10u);
  EXPECT_EQ(replay->blocks_examined() - before, 180u);
}

// Blocks whose times do not ascend: the answers are still those of a
// replay that read only the headers.
TEST(BlockQueryTest, BlocksOutOfTimeOrderAnswerAsWithoutLayouts) {
  RecordingBuilder builder;
  builder.descriptors({testing::description("t", "a", 1, 4), testing::description("t", "s", 4, 4)});
  for (int64_t b : {5, 3, 9, 0, 4, 8, 1, 7, 2, 6, 450, 150, 889}) {
    std::vector<Sample> samples;
    for (int64_t t = 10 * b; t < 10 * (b + 1); ++t) samples.push_back({kA, t});
    if (b % 3 == 0) samples.push_back({kS, 10 * b + 5});
    add_block(builder, samples);
  }
  builder.end();
  expect_same_answers(*replay_of(builder, true), *replay_of(builder, false));
}

}  // namespace
}  // namespace tamsil
