/*
 * Writes blocks of samples to a memory sink, splits the result into records, and reads them back
 * through the block header and its three compressed arrays. What was read is compared with the
 * input or passed to `group_by_track`, which hands each run of equal handles to a handler. The
 * limits are tested on both sides: the size of a single block, the splitting of a large flush into
 * several, and failures in the sink or the handler. Keys and times have one entry per sample, and
 * the data is the samples' bytes one after another.
 */
#include "stream/format/compressed_block.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "stream/byte_source.hpp"
#include "stream/format/compression.hpp"
#include "stream/format/record_limits.hpp"
#include "stream/io/memory_sink.hpp"
#include "stream/replay/block_entry.hpp"
#include "stream/support/stream_bytes.hpp"

namespace tamsil {
namespace {

using testing::split_records;

// Keeps a copy of every data item it is handed; fails on item `fail_at`.
class CollectingHandler final : public ItemHandler {
 public:
  struct Seen {
    TrackHandle handle;
    std::vector<int64_t> times;
    std::vector<uint8_t> data;
  };

  // The counter also advances on a refused call, so `fail_at` refuses one call and a retry of the
  // same item gets through. Times and data are copied to remain available after the call.
  Status handle(const ReplayItem& item) override {
    if (calls_++ == fail_at) return Error::message("handler refuses");
    const DataItem& data = std::get<DataItem>(item);
    seen.push_back(Seen{
        data.handle, {data.times.begin(), data.times.end()}, {data.data.begin(), data.data.end()}});
    return ok_status();
  }

  std::vector<Seen> seen;
  // The default is out of reach in practice, so nothing is refused unless a test sets it.
  size_t fail_at = SIZE_MAX;

 private:
  size_t calls_ = 0;
};

// Entry i of `keys` and `times` describes sample i. The data has no offsets of its own: where a
// sample starts follows from the `size_of` of the keys before it.
struct Block {
  std::vector<TrackHandle> keys;
  std::vector<int64_t> times;
  std::vector<uint8_t> data;
};

// Reads the one block that `bytes` holds, as a replay does: record header,
// block header, then the three arrays.
Block read_back(const std::vector<uint8_t>& bytes, BlockEntry* entry_out = nullptr) {
  const auto records = split_records(bytes);
  // This function returns a value, and gtest's ASSERT macros work only in functions returning
  // void. Hence the EXPECT checks followed by early returns of an empty block.
  EXPECT_EQ(records.size(), 1u);
  if (records.size() != 1) return {};
  EXPECT_EQ(records[0].kind, 4);
  MemorySource source(bytes);
  // A record starts with one kind byte and a four-byte length, so the block header begins at
  // offset 5.
  EXPECT_TRUE(source.seek(5).ok());
  BufferPool<uint8_t> pool;
  const Result<BlockEntry> entry = read_block_header(source);
  EXPECT_TRUE(entry.ok());
  if (!entry.ok()) return {};
  EXPECT_EQ(entry->keys_offset, 5 + BlockHeader::kSize);
  // The stored arrays must fill the rest of the record exactly, with no gap or spare bytes after
  // the block header.
  EXPECT_EQ(5 + BlockHeader::kSize + entry->stored_length(), bytes.size());
  if (entry_out != nullptr) *entry_out = *entry;
  Block block;
  auto keys = entry->load_keys(source, pool);
  auto times = entry->load_times(source, pool);
  auto data = entry->load_data(source, pool);
  EXPECT_TRUE(keys.ok() && times.ok() && data.ok());
  if (keys.ok()) block.keys = std::move(*keys);
  if (times.ok()) block.times = std::move(*times);
  if (data.ok()) block.data = std::move(*data);
  return block;
}

// gtest builds a new fixture for each test, so every test starts with an empty sink. The two
// handles differ in sample size, 12 and 4 bytes, which makes a wrongly placed cut in the data
// visible.
class CompressedBlockTest : public ::testing::Test {
 protected:
  const TrackHandle a_ = make_handle(1, 12);
  const TrackHandle b_ = make_handle(2, 4);
  MemorySink sink_;
  BufferPool<uint8_t> pool_;
};

TEST_F(CompressedBlockTest, NoSamplesWriteNothing) {
  ASSERT_TRUE(write_compressed_block(sink_, pool_, {}, {}, {}).ok());
  // An empty flush leaves no trace at all, not even a record header.
  ASSERT_TRUE(write_compressed_blocks(sink_, pool_, {}, {}, {}).ok());
  EXPECT_TRUE(sink_.write_sizes().empty());
}

TEST_F(CompressedBlockTest, HeaderScansTimes) {
  const TrackHandle track = make_handle(1, 24);
  const std::vector<TrackHandle> keys(3, track);
  // The times are out of order on purpose: taking the first and last would give 30 and 20, while
  // the header must say 10 and 30.
  const std::vector<int64_t> times = {30, 10, 20};
  const std::vector<uint8_t> data(72, 3);
  ASSERT_TRUE(write_compressed_block(sink_, pool_, keys, times, data).ok());
  const auto records = split_records(sink_.bytes());
  ASSERT_EQ(records.size(), 1u);
  // A record goes out as three writes: the kind, the length, then the whole body. The sink failure
  // test relies on this order.
  EXPECT_EQ(sink_.write_sizes(), (std::vector<size_t>{1, 4, records[0].body.size()}));
  const BlockHeader header = BlockHeader::decode(records[0].body.data());
  EXPECT_EQ(header.min_time, 10);
  EXPECT_EQ(header.max_time, 30);
  EXPECT_EQ(header.count, 3u);
  EXPECT_EQ(header.data_length, 72u);
  // Reading the raw bytes pins the layout, which a decode that shares a mistake with the encoder
  // would not: times at 0 and 8, count at 16, data length at 20, all little-endian.
  EXPECT_EQ(load_le<int64_t>(records[0].body.data()), 10);
  EXPECT_EQ(load_le<int64_t>(records[0].body.data() + 8), 30);
  EXPECT_EQ(load_le<uint32_t>(records[0].body.data() + 16), 3u);
  EXPECT_EQ(load_le<uint32_t>(records[0].body.data() + 20), 72u);
}

TEST_F(CompressedBlockTest, InterleavedTracksGiveOneItemPerRun) {
  const std::vector<TrackHandle> keys = {a_, a_, b_, a_};
  const std::vector<int64_t> times = {1, 2, 3, 4};
  // Samples of 12, 12, 4 and 12 bytes make 40. The runs therefore cover bytes 0 to 24, 24 to 28
  // and 28 to 40.
  std::vector<uint8_t> data(40);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(write_compressed_block(sink_, pool_, keys, times, data).ok());

  const Block block = read_back(sink_.bytes());
  EXPECT_EQ(block.keys, keys);
  EXPECT_EQ(block.times, times);
  EXPECT_EQ(block.data, data);

  CollectingHandler handler;
  size_t next_run = 0;
  ASSERT_TRUE(group_by_track(block.keys, block.times, block.data, handler, next_run).ok());
  // Three runs for two tracks: the last sample of `a_` is not merged with the earlier ones, which
  // keeps the items in recorded order.
  EXPECT_EQ(next_run, 3u);
  ASSERT_EQ(handler.seen.size(), 3u);
  EXPECT_EQ(handler.seen[0].handle, a_);
  EXPECT_EQ(handler.seen[0].times, (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(handler.seen[0].data, std::vector<uint8_t>(data.begin(), data.begin() + 24));
  EXPECT_EQ(handler.seen[1].handle, b_);
  EXPECT_EQ(handler.seen[1].times, (std::vector<int64_t>{3}));
  EXPECT_EQ(handler.seen[1].data, std::vector<uint8_t>(data.begin() + 24, data.begin() + 28));
  EXPECT_EQ(handler.seen[2].handle, a_);
  EXPECT_EQ(handler.seen[2].times, (std::vector<int64_t>{4}));
  EXPECT_EQ(handler.seen[2].data, std::vector<uint8_t>(data.begin() + 28, data.end()));
}

TEST(GroupByTrackTest, RunsCompareAllFourFields) {
  TrackHandle flagged = make_handle(1, 4);
  // Both handles agree in index and size, so this field alone has to split the run.
  flagged._unused2 = 1;
  const std::vector<TrackHandle> keys = {make_handle(1, 4), flagged};
  const std::vector<int64_t> times = {1, 2};
  const std::vector<uint8_t> data(8);
  CollectingHandler handler;
  size_t next_run = 0;
  ASSERT_TRUE(group_by_track(keys, times, data, handler, next_run).ok());
  EXPECT_EQ(handler.seen.size(), 2u);
}

TEST(GroupByTrackTest, DataLength) {
  const TrackHandle a = make_handle(1, 12);
  const std::vector<TrackHandle> keys = {a};
  const std::vector<int64_t> times = {5};
  struct Case {
    size_t data_length;
    bool accepted;
  };
  // One sample needs 12 bytes. With 8 it is refused, and with 20 the 8 left over are ignored.
  for (const Case c : {Case{8, false}, Case{12, true}, Case{20, true}}) {
    const std::vector<uint8_t> data(c.data_length, 1);
    CollectingHandler handler;
    size_t next_run = 0;
    const Status status = group_by_track(keys, times, data, handler, next_run);
    EXPECT_EQ(status.ok(), c.accepted) << c.data_length;
    if (c.accepted) {
      ASSERT_EQ(handler.seen.size(), 1u);
      EXPECT_EQ(handler.seen[0].data.size(), 12u);
    } else {
      EXPECT_EQ(status.error().message(), "Recording corrupt");
      EXPECT_TRUE(handler.seen.empty());
    }
  }
  // A run that fits, then one that does not: nothing is handed on.
  const std::vector<TrackHandle> two = {a, make_handle(2, 4)};
  // The two runs need 12 + 4 = 16 bytes. The first would fit in 14, yet the handler gets nothing,
  // so the total must be checked before the first item goes out.
  const std::vector<uint8_t> short_data(14);
  CollectingHandler handler;
  size_t next_run = 0;
  EXPECT_FALSE(group_by_track(two, std::vector<int64_t>{1, 2}, short_data, handler, next_run).ok());
  EXPECT_TRUE(handler.seen.empty());
  // Here 16 bytes are enough, but there are two keys and a single time.
  EXPECT_FALSE(group_by_track(two, times, std::vector<uint8_t>(16), handler, next_run).ok());
}

TEST(GroupByTrackTest, ResumesAtTheRunThatFailed) {
  const std::vector<TrackHandle> keys = {make_handle(1, 1), make_handle(2, 1), make_handle(3, 1)};
  const std::vector<int64_t> times = {1, 2, 3};
  const std::vector<uint8_t> data = {10, 20, 30};
  CollectingHandler handler;
  handler.fail_at = 1;
  size_t next_run = 0;
  const Status failed = group_by_track(keys, times, data, handler, next_run);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "handler refuses");
  // The index stays on the refused run. Passing the same variable again resumes there, so run 0 is
  // not delivered twice.
  EXPECT_EQ(next_run, 1u);
  ASSERT_TRUE(group_by_track(keys, times, data, handler, next_run).ok());
  ASSERT_EQ(handler.seen.size(), 3u);
  EXPECT_EQ(handler.seen[0].data, (std::vector<uint8_t>{10}));
  EXPECT_EQ(handler.seen[1].data, (std::vector<uint8_t>{20}));
  EXPECT_EQ(handler.seen[2].data, (std::vector<uint8_t>{30}));
}

TEST_F(CompressedBlockTest, DataLimitOfOneBlock) {
  const std::vector<TrackHandle> keys = {make_handle(1, 1)};
  const std::vector<int64_t> times = {7};
  // The compressed bound of this length is 134,217,728 bytes, exactly 128 MiB, so a single byte
  // more goes over. One sample keeps the other two arrays tiny.
  std::vector<uint8_t> data(115'043'740);
  ASSERT_TRUE(write_compressed_block(sink_, pool_, keys, times, data).ok());
  EXPECT_EQ(split_records(sink_.bytes()).size(), 1u);

  MemorySink refused;
  data.push_back(0);
  const Status status = write_compressed_block(refused, pool_, keys, times, data);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "Supplied buffer too small");
  // The refusal comes before the first write, so no partial record is left in the sink.
  EXPECT_TRUE(refused.write_sizes().empty());
}

TEST_F(CompressedBlockTest, SampleLimitOfOneBlock) {
  // 14,380,467 samples of 8-byte keys and times stay within the 128 MiB bound;
  // one more does not.
  EXPECT_LE(max_compressed_length(size_t{14'380'467} * 8), kBlockScratchSize);
  const size_t count = 14'380'468;
  // Samples of size 0 need no data, which leaves the keys and times as the arrays that are too
  // long.
  const std::vector<TrackHandle> keys(count, make_handle(1, 0));
  const std::vector<int64_t> times(count, 1);
  const Status status = write_compressed_block(sink_, pool_, keys, times, {});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "Supplied buffer too small");
  EXPECT_TRUE(sink_.write_sizes().empty());
}

TEST_F(CompressedBlockTest, SinkFailuresBreakTheSink) {
  const std::vector<TrackHandle> keys = {a_};
  const std::vector<int64_t> times = {1};
  const std::vector<uint8_t> data(12);
  // The three rounds fail the kind, the length and the body in turn.
  for (size_t failing = 0; failing < 3; ++failing) {
    MemorySink sink;
    sink.fail_write(failing);
    const Status status = write_compressed_block(sink, pool_, keys, times, data);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().has_io_context(), failing < 2);
    // Just one write was set to fail, but the sink refuses the next block too, since a record may
    // have been cut off in the middle.
    EXPECT_FALSE(write_compressed_block(sink, pool_, keys, times, data).ok());
    // Successful writes alone are listed: with `failing` at 1, that is the kind byte.
    EXPECT_EQ(sink.write_sizes().size(), failing);
  }
}

// A flush with more than 32 MiB of incompressible data goes out as several
// blocks, each within the reader's limits, together holding every sample.
TEST_F(CompressedBlockTest, LargeFlushIsSplitIntoReadableBlocks) {
  const TrackHandle big = make_handle(1, 1000);
  const TrackHandle small = make_handle(2, 3);
  std::vector<TrackHandle> keys;
  std::vector<int64_t> times;
  // One sample in ten is small: 30,600 of 1000 bytes and 3,400 of 3 make 30,610,200 bytes, too
  // much for one block. The mixed sizes mean a cut has to follow the keys rather than a fixed
  // stride.
  for (int64_t i = 0; i < 34'000; ++i) {
    keys.push_back(i % 10 == 9 ? small : big);
    times.push_back(i);
  }
  size_t length = 0;
  for (const TrackHandle& key : keys) length += key.size_of;
  std::mt19937 random(3);
  std::vector<uint8_t> data(length);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  ASSERT_TRUE(write_compressed_blocks(sink_, pool_, keys, times, data).ok());

  const auto records = split_records(sink_.bytes());
  ASSERT_EQ(records.size(), 2u);
  Block all;
  for (const auto& record : records) {
    // `read_back` expects a single record at offset 0, so each body gets a fresh header with the
    // kind and its little-endian length.
    std::vector<uint8_t> one = {4, 0, 0, 0, 0};
    store_le(one.data() + 1, static_cast<uint32_t>(record.body.size()));
    one.insert(one.end(), record.body.begin(), record.body.end());
    BlockEntry entry;
    const Block block = read_back(one, &entry);
    EXPECT_LE(entry.header.data_length, kMaxArrayInput);
    EXPECT_LE(entry.header.compressed_data_length, kMaxStoredArray);
    all.keys.insert(all.keys.end(), block.keys.begin(), block.keys.end());
    all.times.insert(all.times.end(), block.times.begin(), block.times.end());
    all.data.insert(all.data.end(), block.data.begin(), block.data.end());
  }
  // Joining the blocks in record order must give back the input, so splitting may neither reorder
  // samples nor cut through one.
  EXPECT_EQ(all.keys, keys);
  EXPECT_EQ(all.times, times);
  EXPECT_EQ(all.data, data);
}

TEST_F(CompressedBlockTest, ManySamplesAreSplitBySampleCount) {
  // At one byte per sample the data is far below its own limit, so the sample count is what forces
  // the second block. The first is filled completely and the remaining sample goes into the next.
  const size_t count = kMaxSamplesPerRecord + 1;
  const std::vector<TrackHandle> keys(count, make_handle(1, 1));
  const std::vector<int64_t> times(count, 1);
  const std::vector<uint8_t> data(count, 2);
  ASSERT_TRUE(write_compressed_blocks(sink_, pool_, keys, times, data).ok());
  const auto records = split_records(sink_.bytes());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(BlockHeader::decode(records[0].body.data()).count, kMaxSamplesPerRecord);
  EXPECT_EQ(BlockHeader::decode(records[1].body.data()).count, 1u);
  EXPECT_EQ(BlockHeader::decode(records[1].body.data()).data_length, 1u);
}

}  // namespace
}  // namespace tamsil
