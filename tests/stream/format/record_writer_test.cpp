/*
 * Checks the records that the descriptor, array and payload writers put into a sink, down to their
 * bytes. A writer sends a record as three writes: the kind byte, the four-byte length and the
 * whole body. The tests cut the sink's bytes into records with split_records, decode the fixed
 * header at the front of a body and uncompress what follows it. Inputs over a limit must come out
 * as several records that together keep every item in order. The last test fails each of the three
 * writes in turn and looks at the error and at the sink afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "stream/byte_source.hpp"
#include "stream/endian.hpp"
#include "stream/format/array_record.hpp"
#include "stream/format/compressed_array.hpp"
#include "stream/format/descriptors_record.hpp"
#include "stream/format/payload_record.hpp"
#include "stream/format/record_limits.hpp"
#include "stream/io/memory_sink.hpp"
#include "stream/support/stream_bytes.hpp"

namespace tamsil {
namespace {

using testing::split_records;
using testing::sub;
using testing::uncompress;

// The third spec field is ten times the id, so records with different ids differ there too.
// Calling value() without a check relies on the spec being accepted.
DescriptorRecord record_for(std::string_view cls, std::string_view prop, uint32_t id,
                            uint16_t len) {
  return DescriptorRecord::from_spec(DescriptorSpec{cls, prop, id * 10u, 5, 0, len}, id).value();
}

// A fixed seed gives the same bytes on every run, since the standard fixes the sequence of
// mt19937. Such bytes hardly compress, which the large-track test needs to reach the size limits.
std::vector<uint8_t> random_bytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// GoogleTest builds a new fixture object for each test, so the sink starts empty and write_sizes
// counts only the writes of that test.
class RecordWriterTest : public ::testing::Test {
 protected:
  MemorySink sink_;
  BufferPool<uint8_t> pool_;
};

// With no descriptors or no samples the writers succeed without sending even a record header.
// Payloads differ: an empty one still makes a record.
TEST_F(RecordWriterTest, EmptyInputsWriteNothing) {
  ASSERT_TRUE(write_descriptors_record(sink_, pool_, {}).ok());
  ASSERT_TRUE(write_array_record(sink_, pool_, make_handle(1, 24), {}, {}).ok());
  EXPECT_TRUE(sink_.write_sizes().empty());
}

TEST_F(RecordWriterTest, OneDescription) {
  const DescriptorRecord record = record_for("gaze", "combined", 1, 24);
  ASSERT_TRUE(write_descriptors_record(sink_, pool_, {&record, 1}).ok());
  const auto records = split_records(sink_.bytes());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, 2);
  const std::vector<uint8_t>& body = records[0].body;
  EXPECT_EQ(sink_.write_sizes(), (std::vector<size_t>{1, 4, body.size()}));
  ASSERT_GT(body.size(), 8u);
  // The body opens with the number of descriptors and the compressed length, four bytes each, so
  // the compressed block starts at offset 8 and runs to the end of the body.
  EXPECT_EQ(load_le<uint32_t>(body.data()), 1u);
  EXPECT_EQ(load_le<uint32_t>(body.data() + 4), body.size() - 8);
  uint8_t expected[DescriptorRecord::kSize];
  record.encode(expected);
  EXPECT_EQ(uncompress(sub(body, 8, body.size() - 8)),
            std::vector<uint8_t>(std::begin(expected), std::end(expected)));
}

TEST_F(RecordWriterTest, ArrayOfThreeSamples) {
  const TrackHandle handle = make_handle(1, 24);
  const std::vector<uint8_t> data = random_bytes(72, 1);
  const std::vector<int64_t> times = {10, 20, 30};
  ASSERT_TRUE(write_array_record(sink_, pool_, handle, data, times).ok());
  const auto records = split_records(sink_.bytes());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, 1);
  const std::vector<uint8_t>& body = records[0].body;
  EXPECT_EQ(sink_.write_sizes(), (std::vector<size_t>{1, 4, body.size()}));
  ASSERT_GE(body.size(), ArrayHeader::kSize);
  // Fixed fields at their offsets.
  EXPECT_EQ(load_le<uint64_t>(body.data()), (uint64_t{1} << 32) + 24);
  // The handle fills bytes 0 to 7, with the 1 in its upper half and the 24 in its lower. The
  // sample count follows at 8, the first time at 12 and the last time at 20.
  EXPECT_EQ(load_le<uint32_t>(body.data() + 8), 3u);
  EXPECT_EQ(load_le<int64_t>(body.data() + 12), 10);
  EXPECT_EQ(load_le<int64_t>(body.data() + 20), 30);
  const ArrayHeader header = ArrayHeader::decode(body.data());
  EXPECT_EQ(header.handle, handle);
  // The compressed times come straight after the header and the compressed data straight after
  // them, with nothing behind. The two lengths in the header are what locates the blocks.
  ASSERT_EQ(body.size(),
            ArrayHeader::kSize + header.compressed_times_length + header.compressed_data_length);
  const std::vector<uint8_t> stored_times =
      uncompress(sub(body, ArrayHeader::kSize, header.compressed_times_length));
  // Three times of eight bytes each.
  ASSERT_EQ(stored_times.size(), 24u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(load_le<int64_t>(stored_times.data() + 8 * i), times[i]);
  }
  EXPECT_EQ(uncompress(sub(body, ArrayHeader::kSize + header.compressed_times_length,
                           header.compressed_data_length)),
            data);
}

// The header's first and last time are those of the first and last sample by position, not the
// smallest and largest: 30, 5, 20 gives 30 and 20, although 5 is the earliest.
TEST_F(RecordWriterTest, TimesOutOfOrderAreStoredAsGiven) {
  const std::vector<uint8_t> data(3 * 4, 7);
  ASSERT_TRUE(
      write_array_record(sink_, pool_, make_handle(2, 4), data, std::vector<int64_t>{30, 5, 20})
          .ok());
  const auto records = split_records(sink_.bytes());
  ASSERT_EQ(records.size(), 1u);
  const ArrayHeader header = ArrayHeader::decode(records[0].body.data());
  EXPECT_EQ(header.first_time, 30);
  EXPECT_EQ(header.last_time, 20);
}

// A track with more than 32 MiB of incompressible data is split into several
// records, each readable within the 32 MiB limit, that together hold every
// sample in order.
TEST_F(RecordWriterTest, LargeTrackIsSplitIntoReadableRecords) {
  const uint16_t size_of = 1000;
  // 34,000 samples of 1000 bytes make 34,000,000 bytes, a little over 32 MiB (33,554,432), so two
  // records are enough.
  const size_t count = 34'000;  // 34 MB of data
  const TrackHandle handle = make_handle(4, size_of);
  const std::vector<uint8_t> data = random_bytes(count * size_of, 2);
  std::vector<int64_t> times(count);
  // The times run from -5 to 33,994 without repeats, so a sample lost, doubled or moved where the
  // records meet shows up in the final comparison.
  std::iota(times.begin(), times.end(), int64_t{-5});
  ASSERT_TRUE(write_array_record(sink_, pool_, handle, data, times).ok());

  const auto records = split_records(sink_.bytes());
  ASSERT_EQ(records.size(), 2u);
  // Two records of three writes each.
  EXPECT_EQ(sink_.write_sizes().size(), 6u);
  std::vector<uint8_t> all_data;
  std::vector<int64_t> all_times;
  for (const auto& record : records) {
    ASSERT_EQ(record.kind, 1);
    const ArrayHeader header = ArrayHeader::decode(record.body.data());
    EXPECT_EQ(header.handle, handle);
    // The raw and the stored size have limits of their own, as data that does not compress can
    // come out slightly larger than it went in.
    EXPECT_LE(header.count * size_t{size_of}, kMaxArrayInput);
    EXPECT_LE(header.compressed_data_length, kMaxStoredArray);
    MemorySource source(record.body);
    BufferPool<uint8_t> pool;
    // Loads through the library's own load_compressed_array instead of the test helper, passing
    // the raw size that the sample count implies: eight bytes for each time, size_of bytes for
    // each sample.
    const auto stored_times = load_compressed_array(
        source, pool, ArrayHeader::kSize, header.compressed_times_length, header.count * 8ull);
    ASSERT_TRUE(stored_times.ok());
    const auto stored_data =
        load_compressed_array(source, pool, ArrayHeader::kSize + header.compressed_times_length,
                              header.compressed_data_length, uint64_t{header.count} * size_of);
    ASSERT_TRUE(stored_data.ok());
    for (size_t i = 0; i < header.count; ++i) {
      all_times.push_back(load_le<int64_t>(stored_times->data() + 8 * i));
    }
    // This record's times have just been appended, so its first one lies header.count places
    // before the end of the list.
    EXPECT_EQ(header.first_time, all_times[all_times.size() - header.count]);
    EXPECT_EQ(header.last_time, all_times.back());
    all_data.insert(all_data.end(), stored_data->begin(), stored_data->end());
  }
  EXPECT_EQ(all_times, times);
  EXPECT_EQ(all_data, data);
}

TEST_F(RecordWriterTest, ManySamplesAreSplitBySampleCount) {
  // One sample over the cap. The first record is filled up to the cap and the second takes the
  // single sample left, so the split is not evened out.
  const size_t count = kMaxSamplesPerRecord + 1;
  const std::vector<uint8_t> data(count, 1);
  const std::vector<int64_t> times(count, 9);
  ASSERT_TRUE(write_array_record(sink_, pool_, make_handle(1, 1), data, times).ok());
  const auto records = split_records(sink_.bytes());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(ArrayHeader::decode(records[0].body.data()).count, kMaxSamplesPerRecord);
  EXPECT_EQ(ArrayHeader::decode(records[1].body.data()).count, 1u);
}

TEST_F(RecordWriterTest, ManyDescriptionsAreSplit) {
  std::vector<DescriptorRecord> records(kMaxDescriptorsPerRecord + 2);
  for (size_t i = 0; i < records.size(); ++i) {
    // Ids start at 1 and do not repeat, so comparing handles further down also proves the order.
    records[i] = record_for("c", "p", static_cast<uint32_t>(i + 1), 4);
  }
  ASSERT_TRUE(write_descriptors_record(sink_, pool_, records).ok());
  const auto written = split_records(sink_.bytes());
  ASSERT_EQ(written.size(), 2u);
  // Counts on across the records instead of restarting in each, so the check covers the place
  // where one record ends and the next begins, and finally the total.
  size_t next = 0;
  for (const auto& record : written) {
    const DescriptorsHeader header = DescriptorsHeader::decode(record.body.data());
    EXPECT_LE(header.compressed_length, kMaxStoredArray);
    const std::vector<uint8_t> raw = uncompress(sub(record.body, 8, header.compressed_length));
    ASSERT_EQ(raw.size(), header.count * DescriptorRecord::kSize);
    for (size_t i = 0; i < header.count; ++i, ++next) {
      // The stride of 96 is the encoded size of one descriptor and has to agree with
      // DescriptorRecord::kSize, which the size check above uses.
      EXPECT_EQ(DescriptorRecord::decode(raw.data() + i * 96)->handle, records[next].handle);
    }
  }
  EXPECT_EQ(next, records.size());
}

TEST_F(RecordWriterTest, RawPayloadBytes) {
  const std::vector<uint8_t> payload = {'h', 'i', '!'};
  const TrackHandle handle = make_handle(2, 16);
  ASSERT_TRUE(
      write_payload_record(sink_, pool_, payload, handle, 0x0102030405060708, 4, false).ok());
  const std::vector<uint8_t> expected = {
      3,   29,  0,  0, 0,           // record header: kind 3, body of 29 bytes
      3,   0,   0,  0, 3, 0, 0, 0,  // length, stored length
      0,                            // not compressed
      8,   7,   6,  5, 4, 3, 2, 1,  // time at 9
      16,  0,   0,  0, 2, 0, 0, 0,  // handle at 17
      4,                            // payload index
      'h', 'i', '!'};
  EXPECT_EQ(sink_.bytes(), expected);
  // The 26-byte payload header and the payload itself leave in a single write of 29 bytes.
  EXPECT_EQ(sink_.write_sizes(), (std::vector<size_t>{1, 4, 29}));
  // Skips the record header of 5 bytes to reach the body.
  const PayloadHeader header = PayloadHeader::decode(sink_.bytes().data() + 5);
  EXPECT_EQ(header.time, 0x0102030405060708);
  EXPECT_EQ(header.handle, handle);
  EXPECT_EQ(header.index, 4);
  EXPECT_FALSE(header.is_compressed());
  // Only the byte 1 means compressed.
  std::vector<uint8_t> other(expected.begin() + 5, expected.end());
  other[8] = 2;
  EXPECT_FALSE(PayloadHeader::decode(other.data()).is_compressed());
  other[8] = 1;
  EXPECT_TRUE(PayloadHeader::decode(other.data()).is_compressed());
}

// An empty payload keeps its record. Stored raw, the body is just the 26-byte header; compressed,
// it grows to 27, because empty input compresses to a single zero byte and the stored length
// becomes 1 while the length stays 0.
TEST_F(RecordWriterTest, EmptyPayloads) {
  ASSERT_TRUE(write_payload_record(sink_, pool_, {}, make_handle(1, 8), 5, 0, false).ok());
  ASSERT_TRUE(write_payload_record(sink_, pool_, {}, make_handle(1, 8), 5, 1, true).ok());
  const auto records = split_records(sink_.bytes());
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[0].body.size(), 26u);
  const PayloadHeader raw = PayloadHeader::decode(records[0].body.data());
  EXPECT_EQ(raw.length, 0u);
  EXPECT_EQ(raw.stored_length, 0u);
  EXPECT_EQ(raw.compressed, 0);
  ASSERT_EQ(records[1].body.size(), 27u);
  const PayloadHeader compressed = PayloadHeader::decode(records[1].body.data());
  EXPECT_EQ(compressed.length, 0u);
  EXPECT_EQ(compressed.stored_length, 1u);
  EXPECT_TRUE(compressed.is_compressed());
  EXPECT_EQ(records[1].body[26], 0);
}

TEST_F(RecordWriterTest, CompressedPayloadRoundTrip) {
  std::vector<uint8_t> payload(5000);
  // A pattern that repeats every seven bytes compresses well, so the stored length can be required
  // to be smaller than the 5000 bytes given.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i % 7);
  ASSERT_TRUE(write_payload_record(sink_, pool_, payload, make_handle(3, 20), -1, 1, true).ok());
  const auto records = split_records(sink_.bytes());
  ASSERT_EQ(records.size(), 1u);
  const PayloadHeader header = PayloadHeader::decode(records[0].body.data());
  EXPECT_EQ(header.length, payload.size());
  EXPECT_EQ(header.stored_length, records[0].body.size() - 26);
  EXPECT_LT(header.stored_length, payload.size());
  // A negative time must come back with its sign.
  EXPECT_EQ(header.time, -1);
  EXPECT_EQ(uncompress(sub(records[0].body, 26, header.stored_length)), payload);
}

// The body is the payload plus a 26-byte header, and its size must fit 32 bits: 4,294,967,269 + 26
// is 4,294,967,295, the largest such value, and one byte more would wrap to 0. The case of 2^40
// needs the full 64-bit argument, as its low 32 bits are all zero.
TEST(PayloadLimitTest, BodyMustFitTheRecordLength) {
  EXPECT_TRUE(payload_body_fits(0));
  EXPECT_TRUE(payload_body_fits(4'294'967'269u));   // body of 2^32 - 1 bytes
  EXPECT_FALSE(payload_body_fits(4'294'967'270u));  // 2^32 - 26
  EXPECT_FALSE(payload_body_fits(uint64_t{1} << 40));
}

// Which failures of the sink carry the "I/O error" marker: every header write,
// and the body write of payloads only. Either way the sink is broken after it.
TEST(RecordWriterErrorsTest, SinkFailures) {
  // The lambdas below hold these three by reference, so they have to stay alive until the loop has
  // ended.
  const std::vector<uint8_t> data(4, 1);
  const std::vector<int64_t> times = {1};
  const DescriptorRecord record = record_for("c", "p", 1, 4);
  using Writer = std::function<Status(ByteSink&, BufferPool<uint8_t>&)>;
  struct Case {
    const char* name;
    Writer writer;
    bool body_io_context;
  };
  const Case cases[] = {
      {"array",
       [&](ByteSink& sink, BufferPool<uint8_t>& pool) {
         return write_array_record(sink, pool, make_handle(1, 4), data, times);
       },
       false},
      {"descriptors",
       [&](ByteSink& sink, BufferPool<uint8_t>& pool) {
         return write_descriptors_record(sink, pool, {&record, 1});
       },
       false},
      {"payload",
       [&](ByteSink& sink, BufferPool<uint8_t>& pool) {
         return write_payload_record(sink, pool, data, make_handle(1, 4), 0, 0, false);
       },
       true},
  };
  for (const Case& c : cases) {
    // Write 0 is the kind byte, 1 the length and 2 the body. Failing write 2 gives a plain Os
    // error for arrays and descriptors, but an IoContext error for payloads.
    for (size_t failing = 0; failing < 3; ++failing) {
      SCOPED_TRACE(::testing::Message() << c.name << ", failing write " << failing);
      MemorySink sink;
      BufferPool<uint8_t> pool;
      sink.fail_write(failing);
      const Status status = c.writer(sink, pool);
      ASSERT_FALSE(status.ok());
      const bool io = failing < 2 || c.body_io_context;
      EXPECT_EQ(status.error().has_io_context(), io);
      EXPECT_EQ(status.error().kind(), io ? ErrorKind::IoContext : ErrorKind::Os);
      EXPECT_EQ(sink.write_sizes().size(), failing);
      // The injected failure is already spent here; the second attempt and the flush are refused
      // because the sink is broken, so neither the list of writes nor the flush count moves.
      EXPECT_FALSE(c.writer(sink, pool).ok());
      EXPECT_FALSE(sink.flush().ok());
      EXPECT_EQ(sink.write_sizes().size(), failing);
      EXPECT_EQ(sink.flush_count(), 0u);
    }
  }
}

}  // namespace
}  // namespace tamsil
