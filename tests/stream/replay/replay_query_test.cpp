// The queries of the single replay, and the forwarding reference.
#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <tuple>
#include <vector>

#include "common/fault.hpp"
#include "stream/endian.hpp"
#include "stream/replay/single_replay.hpp"
#include "stream/support/recording.hpp"

namespace tamsil {
namespace {

using testing::RecordingBuilder;
using testing::TestSource;

const TrackHandle kA = make_handle(1, 4);
const TrackHandle kB = make_handle(2, 4);
const TrackHandle kWide = make_handle(3, 8);

std::vector<int64_t> iota_times(int64_t first, size_t count) {
  std::vector<int64_t> times(count);
  std::iota(times.begin(), times.end(), first);
  return times;
}

// The 4-byte element of sample `time` of track `id`.
std::vector<uint8_t> element(uint32_t id, int64_t time) {
  std::vector<uint8_t> bytes(4);
  // The value tells track and time apart for times from 0 to 999: track 1 at time 14 is 1014,
  // track 2 at time 9 is 2009. A copy that mixes up tracks or samples therefore shows in the
  // bytes.
  store_le(bytes.data(), static_cast<uint32_t>(id * 1000 + time));
  return bytes;
}

std::vector<uint8_t> elements_for(uint32_t id, const std::vector<int64_t>& times) {
  std::vector<uint8_t> bytes;
  for (int64_t time : times) {
    const auto one = element(id, time);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

// Caller-side buffers for one query. All three are sized from the same room, which query_range
// requires; size_of must be the element size of the first handle queried, or the query is refused.
struct Output {
  explicit Output(size_t room, size_t size_of = 4)
      : handles(room), times(room), bytes(room * size_of) {}
  std::vector<TrackHandle> handles;
  std::vector<int64_t> times;
  std::vector<uint8_t> bytes;
};

class ReplayQueryTest : public ::testing::Test {
 protected:
  // Reads `builder`'s recording without a handler, through a source whose
  // reads are counted.
  void open(const RecordingBuilder& builder) {
    auto source = std::make_unique<TestSource>(builder.bytes());
    // Taken before the move. The replay then owns the source, so the pointer stays good while
    // replay_ holds this replay. Tests that set replay_ themselves do not use source_.
    source_ = source.get();
    replay_ = SingleReplay::from_source(std::move(source)).value();
    ASSERT_TRUE(replay_->read_incremental(nullptr).ok());
  }

  Result<uint64_t> query(std::vector<TrackHandle> handles, TimeRange range, Output& out) {
    return replay_->query_range(handles, range, out.handles, out.times, out.bytes);
  }

  // Track A in two array records, times 0..9 and 10..19.
  void open_two_arrays() {
    RecordingBuilder builder;
    builder.descriptors({testing::description("t", "a", 1, 4)});
    builder.array(kA, iota_times(0, 10), elements_for(1, iota_times(0, 10)));
    builder.array(kA, iota_times(10, 10), elements_for(1, iota_times(10, 10)));
    open(builder);
  }

  TestSource* source_ = nullptr;
  std::unique_ptr<SingleReplay> replay_;
};

TEST_F(ReplayQueryTest, RangeOverTwoArrayRecords) {
  open_two_arrays();
  Output out(20);
  // Both ends of a range are included: 5 to 9 come from the first record and 10 to 14 from the
  // second, 10 samples written without a gap.
  ASSERT_EQ(*query({kA}, {5, 14}, out), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(out.handles[i], kA);
    EXPECT_EQ(out.times[i], static_cast<int64_t>(5 + i));
    EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin() + 4 * i, out.bytes.begin() + 4 * i + 4),
              element(1, static_cast<int64_t>(5 + i)));
  }
  // The same query again decodes nothing: both records come from the cache.
  const size_t reads = source_->reads;
  Output again(20);
  ASSERT_EQ(*query({kA}, {5, 14}, again), 10u);
  EXPECT_EQ(source_->reads, reads);
  EXPECT_EQ(again.times, out.times);
  EXPECT_EQ(again.bytes, out.bytes);
}

// Paging through more decoded bytes than the cache may hold: it keeps the
// most recent records within its byte bound, and still answers every page.
TEST_F(ReplayQueryTest, PagingKeepsTheDecodedRecordsWithinTheCachesBytes) {
  constexpr uint16_t kSize = 32768;
  constexpr int64_t kPerRecord = 128;  // 4 MiB of data per record
  constexpr int64_t kRecords = 20;     // 80 MiB in all
  const TrackHandle big = make_handle(4, kSize);
  RecordingBuilder builder;
  builder.descriptors({testing::description("t", "big", 4, kSize)});
  for (int64_t r = 0; r < kRecords; ++r) {
    const int64_t first = r * kPerRecord;
    std::vector<uint8_t> data(kPerRecord * kSize, 0);
    data[0] = static_cast<uint8_t>(r);
    builder.array(big, iota_times(first, kPerRecord), data);
  }
  open(builder);
  // A decoded record weighs its data plus 8 bytes for each time: 128 * 32776 = 4195328 bytes.
  const uint64_t record_bytes = kPerRecord * (kSize + 8);
  for (int64_t r = 0; r < kRecords; ++r) {
    SCOPED_TRACE(r);
    const int64_t first = r * kPerRecord;
    Output page(kPerRecord, kSize);
    ASSERT_EQ(*query({big}, {first, first + kPerRecord - 1}, page), kPerRecord);
    EXPECT_EQ(page.times.back(), first + kPerRecord - 1);
    EXPECT_EQ(page.bytes[0], static_cast<uint8_t>(r)) << "the page of its own record";
    const ChunkLru& cache = replay_->chunk_cache();
    EXPECT_LE(cache.weight(), kChunkLruBytes);
    // Holds after each page, not just at the end. The equality says that what is cached is whole
    // records with times and data, and that an evicted record gives back its full weight.
    EXPECT_EQ(cache.weight(), cache.size() * record_bytes);
  }
  // Integer division: a last record that would fit in part is not kept, and the cache is filled as
  // far as whole records allow.
  EXPECT_EQ(replay_->chunk_cache().size(), kChunkLruBytes / record_bytes);
  // The most recent page is still decoded.
  const size_t reads = source_->reads;
  const int64_t last = (kRecords - 1) * kPerRecord;
  Output again(kPerRecord, kSize);
  ASSERT_EQ(*query({big}, {last, last + kPerRecord - 1}, again), kPerRecord);
  EXPECT_EQ(source_->reads, reads);
}

TEST_F(ReplayQueryTest, CountLoadsOnlyRecordsThatOverlapTheEdges) {
  open_two_arrays();
  const std::vector<TrackHandle> a = {kA};
  size_t reads = source_->reads;
  EXPECT_EQ(*replay_->count_in_range(a, {0, 19}), 20u);
  EXPECT_EQ(source_->reads, reads) << "records wholly inside the range are not loaded";
  // Each record is cut here, the first at 5 and the second at 14, so the counts in their headers
  // no longer suffice and their times have to be looked at.
  EXPECT_EQ(*replay_->count_in_range(a, {5, 14}), 10u);
  EXPECT_GT(source_->reads, reads);
  reads = source_->reads;
  // The calls from here pin the edges: a range past the last time, the single instant that ends
  // the first record, a range whose start lies after its end, no handles, and a track the
  // recording lacks.
  EXPECT_EQ(*replay_->count_in_range(a, {20, 30}), 0u);
  EXPECT_EQ(*replay_->count_in_range(a, {9, 9}), 1u);
  EXPECT_EQ(*replay_->count_in_range(a, {14, 5}), 0u);
  EXPECT_EQ(*replay_->count_in_range({}, {0, 19}), 0u);
  EXPECT_EQ(*replay_->count_in_range(std::vector<TrackHandle>{kB}, {0, 19}), 0u);
  // A handle listed twice counts twice.
  EXPECT_EQ(*replay_->count_in_range(std::vector<TrackHandle>{kA, kA}, {0, 19}), 40u);
}

// Counts and copies over ranges that cut array records, whose times ascend
// (with repeats) or not: each answer is the one a look at every sample
// gives, and a record's times are decompressed once, by the first query
// that cuts it, whatever the queries that follow.
TEST_F(ReplayQueryTest, CutRecordsDecodeTheirTimesOnce) {
  struct Case {
    const char* name;
    std::vector<int64_t> first;  // the times of the two records
    std::vector<int64_t> second;
  };
  // In the third case the first and last times are still the smallest and largest, so bounds taken
  // from them cover the rest, but a binary search can't find the samples between. For 5 to 14 the
  // hits are 8, 7, 6, 9 and then 10, 12, 11, scattered through the records.
  const Case cases[] = {
      {"ascending", iota_times(0, 10), iota_times(10, 10)},
      {"with repeats", {0, 2, 2, 2, 5, 7, 7, 9}, {10, 10, 12, 15, 15, 19}},
      {"unordered between its ends", {0, 8, 1, 7, 2, 6, 3, 9}, {10, 15, 12, 18, 11, 19}},
  };
  // The first range cuts both records, so it is the one that decodes them. Others hit a run of
  // repeats (2 occurs three times in the second case), cover everything, or fall between samples,
  // as 6 does in the second case.
  const std::vector<TimeRange> ranges = {{5, 14}, {2, 2}, {7, 12}, {0, 19}, {3, 3}, {-5, 0},
                                         {19, 40}, {6, 6}, {1, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBuilder builder;
    builder.descriptors({testing::description("t", "a", 1, 4)});
    builder.array(kA, c.first, elements_for(1, c.first));
    builder.array(kA, c.second, elements_for(1, c.second));
    open(builder);
    const std::vector<TrackHandle> a = {kA};
    for (const TimeRange& range : ranges) {
      SCOPED_TRACE(range.start);
      // The expected times are gathered in stored order, not sorted, since a copy must keep the
      // order of the samples within a record.
      std::vector<int64_t> expected;
      for (const auto* times : {&c.first, &c.second}) {
        for (int64_t time : *times) {
          if (range.contains(time)) expected.push_back(time);
        }
      }
      EXPECT_EQ(*replay_->count_in_range(a, range), expected.size());
      Output out(20);
      ASSERT_EQ(*query({kA}, range, out), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(out.times[i], expected[i]);
        EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin() + 4 * i, out.bytes.begin() + 4 * i + 4),
                  element(1, expected[i]));
      }
    }
    // Nine ranges with a count and a copy each still decode two records once. open() makes a new
    // replay for each case, so the tally starts over.
    EXPECT_EQ(replay_->chunk_times_decoded(), 2u) << "each record's times once";
    const size_t reads = source_->reads;
    for (const TimeRange& range : ranges) ASSERT_TRUE(replay_->count_in_range(a, range).ok());
    EXPECT_EQ(source_->reads, reads) << "counts again read nothing";
  }
}

// A count keeps a cut record's times alone; a copy that follows adds its
// data without decompressing the times again.
TEST_F(ReplayQueryTest, CopyAfterCountLoadsOnlyTheData) {
  open_two_arrays();
  const std::vector<TrackHandle> a = {kA};
  EXPECT_EQ(*replay_->count_in_range(a, {5, 14}), 10u);
  EXPECT_EQ(replay_->chunk_times_decoded(), 2u);
  // 20 times of 8 bytes weigh 160; the copy below adds 20 elements of 4 bytes, which makes 240.
  EXPECT_EQ(replay_->chunk_cache().weight(), 20u * sizeof(int64_t)) << "times alone";
  Output out(20);
  ASSERT_EQ(*query({kA}, {5, 14}, out), 10u);
  EXPECT_EQ(out.times[9], 14);
  EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin() + 36, out.bytes.begin() + 40), element(1, 14));
  EXPECT_EQ(replay_->chunk_times_decoded(), 2u);
  EXPECT_EQ(replay_->chunk_cache().weight(), 20u * (sizeof(int64_t) + 4));
}

TEST_F(ReplayQueryTest, BlocksWithTwoTracks) {
  RecordingBuilder builder;
  std::vector<TrackHandle> keys;
  std::vector<int64_t> times;
  std::vector<uint8_t> data;
  // Samples alternate between the tracks, A0, B0, A1, B1 and so on, 20 in one block, so the
  // samples of one track never lie side by side and must be picked out singly.
  for (int64_t t = 0; t < 10; ++t) {
    for (const TrackHandle& key : {kA, kB}) {
      keys.push_back(key);
      times.push_back(t);
      const auto one = element(key.id, t);
      data.insert(data.end(), one.begin(), one.end());
    }
  }
  builder.block(keys, times, data);
  open(builder);
  EXPECT_EQ(*replay_->count_in_range(std::vector<TrackHandle>{kA}, {3, 4}), 2u);
  EXPECT_EQ(*replay_->count_in_range(std::vector<TrackHandle>{kA, kB}, {3, 4}), 4u);
  Output out(10);
  ASSERT_EQ(*query({kA}, {3, 4}, out), 2u);
  EXPECT_EQ(out.times[0], 3);
  EXPECT_EQ(out.times[1], 4);
  EXPECT_EQ(out.handles[1], kA);
  EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin() + 4, out.bytes.begin() + 8), element(1, 4));
  Output both(10);
  // The range ends past the last time, 9, so it takes A8, B8, A9, B9. Bytes 12 to 15 are then B's
  // element for time 9, which is 2009.
  ASSERT_EQ(*query({kB, kA}, {8, 20}, both), 4u);
  // Blocks are walked in sample order, whatever the order of the handles.
  EXPECT_EQ(both.handles[0], kA);
  EXPECT_EQ(both.handles[1], kB);
  EXPECT_EQ(std::vector<uint8_t>(both.bytes.begin() + 12, both.bytes.begin() + 16), element(2, 9));
}

TEST_F(ReplayQueryTest, ArraysComeFirstHandleByHandleThenBlocks) {
  RecordingBuilder builder;
  // The block is written first and holds the earliest times, yet its samples come out last. Its
  // elements are built with 7, the id of neither track.
  builder.block({kA, kB}, {0, 0}, elements_for(7, {0, 0}));
  builder.array(kB, {1, 2}, elements_for(2, {1, 2}));
  builder.array(kA, {3}, elements_for(1, {3}));
  open(builder);
  Output out(10);
  ASSERT_EQ(*query({kA, kB}, {0, 10}, out), 5u);
  const std::vector<int64_t> times(out.times.begin(), out.times.begin() + 5);
  // Neither stream order nor time order: kA's 3 leads because kA is asked for first, then kB's 1
  // and 2, then the block.
  EXPECT_EQ(times, (std::vector<int64_t>{3, 1, 2, 0, 0}));
  EXPECT_EQ(out.handles[0], kA);
  EXPECT_EQ(out.handles[1], kB);
  EXPECT_EQ(out.handles[3], kA);
  EXPECT_EQ(out.handles[4], kB);
}

TEST_F(ReplayQueryTest, OnlyAsManyAsTheOutputsHold) {
  RecordingBuilder builder;
  builder.array(kA, iota_times(0, 10), elements_for(1, iota_times(0, 10)));
  builder.block({kA}, {20}, elements_for(1, {20}));
  open(builder);
  // A full output is not an error. Room for 3 stops inside the array record; room for 11 takes its
  // 10 samples and then the one in the block.
  Output three(3);
  ASSERT_EQ(*query({kA}, {0, 30}, three), 3u);
  EXPECT_EQ(three.times, (std::vector<int64_t>{0, 1, 2}));
  Output eleven(11);
  ASSERT_EQ(*query({kA}, {0, 30}, eleven), 11u);
  EXPECT_EQ(eleven.times.back(), 20);
  Output none(0);
  const size_t reads = source_->reads;
  EXPECT_EQ(*query({kA}, {0, 30}, none), 0u);
  EXPECT_EQ(source_->reads, reads);
  Output room(5);
  EXPECT_EQ(*query({}, {0, 30}, room), 0u);
}

TEST_F(ReplayQueryTest, OutputsMustFitTogether) {
  open_two_arrays();
  struct Case {
    size_t handles, times, bytes;
  };
  // With 4-byte elements, 4 samples need 4 handles, 4 times and 16 bytes. The cases have one byte
  // too many, one too few, one handle missing and one time missing.
  for (const Case& c : {Case{4, 4, 17}, Case{4, 4, 15}, Case{3, 4, 16}, Case{4, 3, 16}}) {
    std::vector<TrackHandle> handles(c.handles);
    std::vector<int64_t> times(c.times);
    std::vector<uint8_t> bytes(c.bytes);
    const auto result =
        replay_->query_range(std::vector<TrackHandle>{kA}, {0, 19}, handles, times, bytes);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Mismatching parameters");
    EXPECT_EQ(times, std::vector<int64_t>(c.times)) << "nothing written";
  }
  // The element size is the first handle's.
  Output wide(2, 8);
  EXPECT_FALSE(query({kA}, {0, 19}, wide).ok());
  // A handle of size 0 is treated as a mistake of the caller, not of the recording: it throws
  // instead of returning an error, even with empty outputs.
  Output zero(0, 0);
  EXPECT_THROW((void)query({make_handle(1, 0)}, {0, 19}, zero), InternalFault);
}

TEST_F(ReplayQueryTest, BlockDataShorterThanItsSamplesIsCorrupt) {
  // One sample of 8 bytes stored with 4 bytes of data: readable without a
  // handler, refused when a query copies from it.
  RecordingBuilder builder;
  MemorySink sink;
  BufferPool<uint8_t> pool;
  ASSERT_TRUE(write_compressed_block(sink, pool, std::vector<TrackHandle>{kWide},
                                     std::vector<int64_t>{5}, std::vector<uint8_t>(4, 1))
                  .ok());
  // A builder with no records yields just the start of a stream, which from_source needs; the
  // block with short data is appended by hand.
  std::vector<uint8_t> bytes = builder.bytes();
  bytes.insert(bytes.end(), sink.bytes().begin(), sink.bytes().end());
  replay_ = SingleReplay::from_source(std::make_unique<TestSource>(bytes)).value();
  ASSERT_TRUE(replay_->read_incremental(nullptr).ok());
  // Counting needs handles and times, not data, so the short data goes unnoticed.
  EXPECT_EQ(*replay_->count_in_range(std::vector<TrackHandle>{kWide}, {0, 9}), 1u);
  Output out(1, 8);
  const auto copied = query({kWide}, {0, 9}, out);
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error().message(), "Recording corrupt");
}

// Counts wrap at 2^32: two records that claim 2^31 samples each count 0.
// (Records wholly inside the range count by their header, unread.)
TEST_F(ReplayQueryTest, CountWraps) {
  std::vector<uint8_t> bytes = testing::stream_header_bytes();
  for (int i = 0; i < 2; ++i) {
    ArrayHeader header;
    header.handle = kA;
    // 2^31 + 2^31 is 2^32, which is 0 in 32 bits. The bounds 1 and 2 decide below which ranges
    // cover the record whole.
    header.count = 0x80000000u;
    header.first_time = 1;
    header.last_time = 2;
    header.compressed_times_length = 1;
    header.compressed_data_length = 1;
    const auto fixed = header.encode();
    std::vector<uint8_t> body(fixed.begin(), fixed.end());
    body.push_back(0);
    body.push_back(0);
    testing::append_record(bytes, 1, body);
  }
  replay_ = SingleReplay::from_source(std::make_unique<TestSource>(bytes)).value();
  ASSERT_TRUE(replay_->read_incremental(nullptr).ok());
  // Makes sure that both records were taken in, so that the 0 below is a sum that wrapped and not
  // an empty track.
  ASSERT_EQ(replay_->inventory().chunks_of(kA)->size(), 2u);
  EXPECT_EQ(*replay_->count_in_range(std::vector<TrackHandle>{kA}, {0, 5}), 0u);
  // Starting at 2 leaves out the record's first time, 1, so the header no longer settles the
  // count.
  const auto one = replay_->count_in_range(std::vector<TrackHandle>{kA}, {2, 5});
  ASSERT_FALSE(one.ok()) << "a partly covered record is loaded, and its count checked";
  EXPECT_EQ(one.error().message(), "Recording corrupt");
}

TEST_F(ReplayQueryTest, Descriptions) {
  RecordingBuilder builder;
  builder.descriptors({testing::description("gaze", "combined", 1, 24, 0, 7),
                       testing::description("gaze", "binocular", 2, 48, 0, 7),
                       testing::description("object", "pose", 3, 72, 11, 7),
                       testing::description("object", "pose", 4, 72, 12, 8)});
  // Id 1 appears again with size 16. It is a different handle from (1, 24), as id and size
  // together identify a track.
  builder.descriptors({testing::description("object", "mesh", 1, 16, 99, 9)});
  open(builder);
  const auto find = [&](std::optional<std::string_view> cls, std::optional<std::string_view> prop,
                        std::optional<uint64_t> entity, uint64_t user) {
    std::vector<TrackHandle> out = {make_handle(77, 1)};  // appended to, not replaced
    replay_->find_descriptors(cls, prop, entity, user, out);
    std::vector<uint32_t> ids;
    for (size_t i = 1; i < out.size(); ++i) ids.push_back(out[i].id);
    EXPECT_EQ(out.front(), make_handle(77, 1));
    return ids;
  };
  using Ids = std::vector<uint32_t>;
  // Each nullopt leaves its field out of the search, and user 0 matches descriptions of users 7, 8
  // and 9 alike. Results keep stream order across both records.
  EXPECT_EQ(find(std::nullopt, std::nullopt, std::nullopt, 0), (Ids{1, 2, 3, 4, 1}));
  EXPECT_EQ(find(std::nullopt, "pose", std::nullopt, 0), (Ids{3, 4}));
  EXPECT_EQ(find("gaze", std::nullopt, std::nullopt, 0), (Ids{1, 2}));
  // Names are compared whole, so a prefix of "gaze" finds nothing.
  EXPECT_EQ(find("gaz", std::nullopt, std::nullopt, 0), Ids{});
  EXPECT_EQ(find("object", "pose", 12, 0), (Ids{4}));
  EXPECT_EQ(find("object", std::nullopt, std::nullopt, 8), (Ids{4}));
  EXPECT_EQ(find(std::nullopt, std::nullopt, std::nullopt, 9), (Ids{1}));
  EXPECT_EQ(find("", std::nullopt, std::nullopt, 0), Ids{});

  const std::vector<TrackHandle> handles = replay_->descriptor_handles();
  ASSERT_EQ(handles.size(), 5u);
  EXPECT_EQ(handles[2], make_handle(3, 72));
  EXPECT_EQ(handles[4], make_handle(1, 16));

  const auto info = replay_->descriptor_info(make_handle(3, 72));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->cls, "object");
  EXPECT_EQ(info->prop, "pose");
  EXPECT_EQ(info->entity_id, 11u);
  EXPECT_EQ(info->user, 7u);
  // The size must match too: id 3 exists with 72, not 73.
  EXPECT_FALSE(replay_->descriptor_info(make_handle(3, 73)).has_value());
  EXPECT_FALSE(replay_->descriptor_info(make_handle(9, 72)).has_value());
}

TEST_F(ReplayQueryTest, Payloads) {
  RecordingBuilder builder;
  const std::vector<uint8_t> image = testing::elements(100, 1, 9);
  builder.payload(kA, 5, 0, image, false);
  builder.payload(kA, 5, 1, image, true);
  // Reads below expect the image for index 0, so the first payload with a key wins. If this later
  // one were taken, its 2 bytes would not match the 100-byte buffer.
  builder.payload(kA, 5, 0, {1, 2}, false);  // a second payload with the same key
  open(builder);
  // Index 0 is stored raw and index 1 compressed; a caller sees no difference, neither in the
  // bytes nor in the refusal of a short buffer.
  for (uint8_t index : {0, 1}) {
    std::vector<uint8_t> out(100);
    ASSERT_EQ(*replay_->read_payload(kA, 5, index, 0, out), 100u);
    EXPECT_EQ(out, image);
    std::vector<uint8_t> short_one(99);
    const auto refused = replay_->read_payload(kA, 5, index, 0, short_one);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(),
              "The supplied buffer did not match the payload to obtain.");
  }
  std::vector<uint8_t> out(100);
  // Each entry misses a stored key in one part, time, handle or index, so all three must take part
  // in the lookup.
  for (const auto& [handle, time, index] :
       {std::tuple{kA, int64_t{6}, uint8_t{0}}, std::tuple{kB, int64_t{5}, uint8_t{0}},
        std::tuple{kA, int64_t{5}, uint8_t{2}}}) {
    const auto missing = replay_->read_payload(handle, time, index, 0, out);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "No payload header found for query.");
  }
}

TEST_F(ReplayQueryTest, EmptyRecording) {
  open(RecordingBuilder());
  const TimeSpan span = replay_->time_range();
  // With no samples, first stays at the largest int64 and last at 0. The duration is last minus
  // first, 0 - 9223372036854775807, which still fits in 64 bits.
  EXPECT_EQ(span.duration, -9'223'372'036'854'775'807);
  EXPECT_EQ(span.first, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(span.last, 0);
  Output out(4);
  EXPECT_EQ(
      *query({kA}, {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}, out),
      0u);
  EXPECT_TRUE(replay_->descriptor_handles().empty());
}

TEST_F(ReplayQueryTest, ReferenceForwardsEveryOperation) {
  RecordingBuilder builder;
  builder.descriptors({testing::description("t", "a", 1, 4, 3, 7)});
  builder.array(kA, {1, 2}, elements_for(1, {1, 2}));
  builder.payload(kA, 2, 0, {5}, false);
  auto source = std::make_unique<TestSource>(builder.bytes());
  auto owner = SingleReplay::from_source(std::move(source)).value();
  // Refers to the owner's replay without owning it, so owner has to outlive ref. The calls below
  // go through the Replay interface, the way code that holds some replay would make them.
  ReplayRef ref(*owner);
  Replay& replay = ref;
  std::vector<testing::SeenItem> items;
  FunctionHandler handler([&](const ReplayItem& item) {
    items.push_back(testing::seen(item));
    return ok_status();
  });
  ASSERT_TRUE(replay.read_incremental(&handler).ok());
  EXPECT_EQ(items, builder.all_items());
  EXPECT_TRUE(owner->finished());
  std::vector<TrackHandle> found;
  replay.find_descriptors("t", std::nullopt, std::nullopt, 7, found);
  EXPECT_EQ(found, std::vector<TrackHandle>{kA});
  EXPECT_EQ(replay.descriptor_handles(), std::vector<TrackHandle>{kA});
  EXPECT_EQ(replay.time_range().first, 1);
  EXPECT_EQ(replay.time_range().last, 2);
  EXPECT_TRUE((*replay.header()).has_value());
  EXPECT_EQ(replay.descriptor_info(kA)->entity_id, 3u);
  EXPECT_EQ(*replay.count_in_range(found, {0, 5}), 2u);
  Output out(2);
  EXPECT_EQ(*replay.query_range(found, {2, 2}, out.handles, out.times, out.bytes), 1u);
  EXPECT_EQ(out.times[0], 2);
  std::vector<uint8_t> payload(1);
  EXPECT_EQ(*replay.read_payload(kA, 2, 0, 0, payload), 1u);
  EXPECT_EQ(payload[0], 5);
}

}  // namespace
}  // namespace tamsil
