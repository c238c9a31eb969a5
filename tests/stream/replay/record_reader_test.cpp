/*
 * Takes single records of a recording from bytes back to values. A record comes either from the
 * stream's writers or from the body helpers below, which encode a header by hand so that its
 * claims can disagree with what follows it. Reading goes in two steps: a header call yields an
 * entry with the header and stream offsets, and a later call on the same source loads the bytes
 * behind it. The tests pin which step refuses a bad record, and with which message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "stream/endian.hpp"
#include "stream/format/compression.hpp"
#include "stream/replay/chunk_entry.hpp"
#include "stream/replay/descriptors_entry.hpp"
#include "stream/replay/payload_entry.hpp"
#include "stream/support/recording.hpp"

namespace tamsil {
namespace {

using testing::TestSource;

std::vector<uint8_t> compressed(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(compress_append(bytes, out).ok());
  return out;
}

// Lays the times out as the decompressed form of an array's times: 8 little-endian bytes each, so
// {1, 2, 3} gives 24 bytes.
std::vector<uint8_t> times_bytes(const std::vector<int64_t>& times) {
  std::vector<uint8_t> out;
  for (int64_t time : times) append_le(out, time);
  return out;
}

// An array record body: header, then the stored times and data as given.
std::vector<uint8_t> array_body(TrackHandle handle, uint32_t count,
                                const std::vector<uint8_t>& stored_times,
                                const std::vector<uint8_t>& stored_data) {
  ArrayHeader header;
  header.handle = handle;
  header.count = count;
  // The bounds stay 1 and 2 whatever times are stored. Tests using this helper load the record
  // directly, and loading times {1, 2, 3} under these bounds succeeds.
  header.first_time = 1;
  header.last_time = 2;
  // Both lengths come from the stored, compressed bytes, so the header points to the right places
  // in the body.
  header.compressed_times_length = static_cast<uint32_t>(stored_times.size());
  header.compressed_data_length = static_cast<uint32_t>(stored_data.size());
  const auto fixed = header.encode();
  std::vector<uint8_t> body(fixed.begin(), fixed.end());
  body.insert(body.end(), stored_times.begin(), stored_times.end());
  body.insert(body.end(), stored_data.begin(), stored_data.end());
  return body;
}

std::vector<uint8_t> payload_body(const PayloadHeader& header, const std::vector<uint8_t>& stored) {
  const auto fixed = header.encode();
  std::vector<uint8_t> body(fixed.begin(), fixed.end());
  body.insert(body.end(), stored.begin(), stored.end());
  return body;
}

// Unlike the payload helper, the stored length here comes from the bytes themselves; count is the
// one field a caller can make disagree.
std::vector<uint8_t> descriptors_body(uint32_t count, const std::vector<uint8_t>& stored) {
  const auto fixed = DescriptorsHeader{count, static_cast<uint32_t>(stored.size())}.encode();
  std::vector<uint8_t> body(fixed.begin(), fixed.end());
  body.insert(body.end(), stored.begin(), stored.end());
  return body;
}

class RecordReaderTest : public ::testing::Test {
 protected:
  BufferPool<uint8_t> pool_;
};

TEST_F(RecordReaderTest, ArrayRecordReadsBackFieldForField) {
  MemorySink sink;
  const TrackHandle handle = make_handle(7, 24);
  const std::vector<int64_t> times = {10, 20, 30};
  const std::vector<uint8_t> data = testing::elements(3, 24, 5);
  ASSERT_TRUE(write_array_record(sink, pool_, handle, data, times).ok());
  MemorySource source(sink.bytes());
  // The writer puts 5 bytes in front of the header, and read_array_header expects the source to
  // stand at the header itself.
  ASSERT_TRUE(source.seek(5).ok());
  const Result<ChunkEntry> entry = read_array_header(source);
  ASSERT_TRUE(entry.ok());
  const ArrayHeader& header = entry->header;
  EXPECT_EQ(header.handle, handle);
  EXPECT_EQ(header.count, 3u);
  EXPECT_EQ(header.first_time, 10);
  EXPECT_EQ(header.last_time, 30);
  // Offsets count from the start of the stream, not of the record, so an entry can be loaded later
  // from another position of the source.
  EXPECT_EQ(entry->times_offset, 5 + ArrayHeader::kSize);
  EXPECT_EQ(entry->data_offset, entry->times_offset + header.compressed_times_length);
  EXPECT_EQ(5 + ArrayHeader::kSize + entry->stored_length(), sink.bytes().size());
  EXPECT_EQ(source.position(), entry->times_offset) << "nothing of the body is read";
  // The data lies behind the times but is loaded first: each load goes to its own offset, so their
  // order is free.
  EXPECT_EQ(*entry->load_data(source, pool_), data);
  EXPECT_EQ(*entry->load_times(source, pool_), times);
}

// Data that decompresses to one byte less than count * size_of is corrupt;
// data that states one byte more does not fit.
TEST_F(RecordReaderTest, ArrayDataOfTheWrongLength) {
  // Three elements of 24 bytes make 72, so the cases below sit one byte to either side: 71
  // decompresses and is then found short, 73 has no room in a buffer of 72.
  const TrackHandle handle = make_handle(1, 24);
  const std::vector<uint8_t> stored_times = compressed(times_bytes({1, 2, 3}));
  struct Case {
    size_t data_length;
    const char* message;
  };
  for (const Case& c : {Case{71, "Recording corrupt"}, Case{73, "Supplied buffer too small"}}) {
    const std::vector<uint8_t> body =
        array_body(handle, 3, stored_times, compressed(std::vector<uint8_t>(c.data_length, 9)));
    MemorySource source(body);
    const ChunkEntry entry = *read_array_header(source);
    const auto data = entry.load_data(source, pool_);
    ASSERT_FALSE(data.ok()) << c.data_length;
    EXPECT_EQ(data.error().message(), c.message);
    EXPECT_FALSE(data.error().has_io_context());
    EXPECT_TRUE(entry.load_times(source, pool_).ok());
  }
}

TEST_F(RecordReaderTest, TruncatedArrayIsAnIoErrorCausedByTheEnd) {
  const std::vector<uint8_t> body =
      array_body(make_handle(1, 1), 2, compressed(times_bytes({1, 2})), compressed({4, 5}));
  // The data comes last in the body, so dropping one byte cuts the data and leaves header and
  // times whole. The header still reads, as it does not look at the body.
  const std::vector<uint8_t> cut(body.begin(), body.end() - 1);
  MemorySource source(cut);
  const ChunkEntry entry = *read_array_header(source);
  const auto data = entry.load_data(source, pool_);
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error().message(), "I/O error");
  EXPECT_TRUE(data.error().is_unexpected_eof());
  EXPECT_TRUE(entry.load_times(source, pool_).ok());

  // One byte too few for the header itself: here the first step already fails, with the same
  // end-of-stream cause.
  MemorySource short_header(std::span<const uint8_t>(body).first(ArrayHeader::kSize - 1));
  const auto header = read_array_header(short_header);
  ASSERT_FALSE(header.ok());
  EXPECT_TRUE(header.error().has_io_context());
  EXPECT_TRUE(header.error().is_unexpected_eof());
}

TEST_F(RecordReaderTest, PayloadHeaderFields) {
  MemorySink sink;
  const TrackHandle handle = make_handle(2, 16);
  const std::vector<uint8_t> payload = {'h', 'i', '!'};
  // Each byte of the time differs, so a swapped byte order or a shifted field would show in the
  // comparison below.
  ASSERT_TRUE(
      write_payload_record(sink, pool_, payload, handle, 0x0102030405060708, 4, false).ok());
  MemorySource source(sink.bytes());
  ASSERT_TRUE(source.seek(5).ok());
  const Result<PayloadEntry> entry = read_payload_header(source);
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->header.length, 3u);
  EXPECT_EQ(entry->header.stored_length, 3u);
  EXPECT_FALSE(entry->header.is_compressed());
  EXPECT_EQ(entry->header.time, 0x0102030405060708);
  EXPECT_EQ(entry->header.handle, handle);
  EXPECT_EQ(entry->header.index, 4);
  EXPECT_EQ(entry->bytes_offset, 5 + PayloadHeader::kSize);
  std::vector<uint8_t> out(3);
  EXPECT_EQ(*read_payload_bytes(source, pool_, *entry, out), 3u);
  EXPECT_EQ(out, payload);
}

TEST_F(RecordReaderTest, OnlyTheByteOneMarksACompressedPayload) {
  PayloadHeader header;
  header.length = 4;
  header.stored_length = 4;
  // Taken as a compression flag, 2 would send {1, 2, 3, 4} to the decompressor. Both lengths are 4
  // because an uncompressed payload with differing lengths is refused at the header.
  header.compressed = 2;
  const std::vector<uint8_t> stored = {1, 2, 3, 4};
  const std::vector<uint8_t> body = payload_body(header, stored);
  MemorySource source(body);
  const Result<PayloadEntry> entry = read_payload_header(source);
  ASSERT_TRUE(entry.ok());
  std::vector<uint8_t> out(4);
  ASSERT_TRUE(read_payload_bytes(source, pool_, *entry, out).ok());
  EXPECT_EQ(out, stored);
}

TEST_F(RecordReaderTest, RawPayloadMustStoreItsLength) {
  PayloadHeader header;
  header.length = 5;
  header.stored_length = 4;
  const std::vector<uint8_t> body = payload_body(header, {1, 2, 3, 4});
  MemorySource source(body);
  // The contradiction is visible in the header alone, so it is refused there and no entry exists
  // from which a caller could size a buffer.
  const auto entry = read_payload_header(source);
  ASSERT_FALSE(entry.ok());
  EXPECT_EQ(entry.error().message(), "Recording corrupt");
}

TEST_F(RecordReaderTest, CompressedPayloadLengthMustFitItsStoredBytes) {
  // A length is a claim: no more than what the stored bytes can decompress
  // to, so that no reader allocates for more than the stream holds.
  const std::vector<uint8_t> stored = compressed(testing::elements(100, 1, 3));
  const uint64_t most = max_decompressed_length(stored.size());
  struct Case {
    uint64_t length;
    bool accepted;
  };
  // Accepting both 100 and most shows that this check is an upper bound, inclusive at most.
  // Whether the length is the true one comes out later, when the bytes are decompressed.
  for (const Case& c :
       {Case{100, true}, Case{most, true}, Case{most + 1, false}, Case{0xFFFFFFFF, false}}) {
    SCOPED_TRACE(c.length);
    PayloadHeader header;
    header.length = static_cast<uint32_t>(c.length);
    header.stored_length = static_cast<uint32_t>(stored.size());
    header.compressed = 1;
    const std::vector<uint8_t> body = payload_body(header, stored);
    MemorySource source(body);
    const auto entry = read_payload_header(source);
    ASSERT_EQ(entry.ok(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(entry.error().message(), "Recording corrupt");
    }
  }
}

TEST_F(RecordReaderTest, PayloadBufferMustMatchTheLength) {
  const std::vector<uint8_t> payload = testing::elements(100, 1, 3);
  for (bool compress : {false, true}) {
    MemorySink one;
    ASSERT_TRUE(write_payload_record(one, pool_, payload, make_handle(1, 1), 0, 0, compress).ok());
    TestSource source({one.bytes().begin() + 5, one.bytes().end()});
    const PayloadEntry entry = *read_payload_header(source);
    // Taken after the header is read, so the comparison below covers the payload bytes alone.
    const size_t reads = source.reads;
    for (size_t size : {99, 101}) {
      std::vector<uint8_t> out(size);
      const auto read = read_payload_bytes(source, pool_, entry, out);
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message(), "The supplied buffer did not match the payload to obtain.");
    }
    EXPECT_EQ(source.reads, reads) << "nothing is read for a buffer of the wrong length";
    std::vector<uint8_t> out(100);
    EXPECT_EQ(*read_payload_bytes(source, pool_, entry, out), 100u);
    EXPECT_EQ(out, payload) << compress;
  }
}

TEST_F(RecordReaderTest, CompressedPayloadMustStateItsLength) {
  const std::vector<uint8_t> stored = compressed(testing::elements(100, 1, 3));
  struct Case {
    uint32_t length;
    const char* message;
  };
  // The stored bytes hold 100. With 99 stated the output does not fit; with 101 it comes out one
  // byte short, which for a payload has its own message instead of the array's "Recording
  // corrupt".
  for (const Case& c :
       {Case{99, "Supplied buffer too small"}, Case{101, "Failed to decompress payload."}}) {
    PayloadHeader header;
    header.length = c.length;
    header.stored_length = static_cast<uint32_t>(stored.size());
    header.compressed = 1;
    const std::vector<uint8_t> body = payload_body(header, stored);
    MemorySource source(body);
    const PayloadEntry entry = *read_payload_header(source);
    std::vector<uint8_t> out(c.length);
    const auto read = read_payload_bytes(source, pool_, entry, out);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(), c.message);
  }
}

TEST_F(RecordReaderTest, EmptyPayloads) {
  for (bool compress : {false, true}) {
    MemorySink sink;
    ASSERT_TRUE(write_payload_record(sink, pool_, {}, make_handle(1, 1), 0, 0, compress).ok());
    MemorySource source(sink.bytes());
    ASSERT_TRUE(source.seek(5).ok());
    const PayloadEntry entry = *read_payload_header(source);
    // An empty input still compresses to one byte, so the stored length tells the two forms apart
    // while the length is 0 in both.
    EXPECT_EQ(entry.stored_length(), compress ? 1u : 0u);
    EXPECT_EQ(*read_payload_bytes(source, pool_, entry, {}), 0u);
  }
}

TEST_F(RecordReaderTest, DescriptorsReadBack) {
  MemorySink sink;
  // The names cover both ends of what a stored name can be: 32 characters, the longest accepted,
  // and empty.
  const std::vector<DescriptorRecord> records = {
      testing::description("gaze", "combined", 1, 24, 0, 7),
      testing::description(std::string(32, 'c'), "", 2, 4, 9, 8, 1)};
  ASSERT_TRUE(write_descriptors_record(sink, pool_, records).ok());
  MemorySource source(sink.bytes());
  ASSERT_TRUE(source.seek(5).ok());
  const DescriptorsEntry entry = *read_descriptors_header(source);
  EXPECT_EQ(entry.header.count, 2u);
  EXPECT_EQ(entry.records_offset, 5 + DescriptorsHeader::kSize);
  const auto back = entry.load_records(source, pool_);
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back->size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ((*back)[i].class_name(), records[i].class_name());
    EXPECT_EQ((*back)[i].prop_name(), records[i].prop_name());
    EXPECT_EQ((*back)[i].handle, records[i].handle);
    EXPECT_EQ((*back)[i].entity_id, records[i].entity_id);
    EXPECT_EQ((*back)[i].user, records[i].user);
    EXPECT_EQ((*back)[i].well_known_type, records[i].well_known_type);
  }
}

TEST_F(RecordReaderTest, DescriptorsCountMustMatchTheDecompressedBytes) {
  const std::vector<uint8_t> nothing = compressed({});
  // Pins the compressed form of no bytes, a single 0, which the cases below rely on to get zero
  // decompressed bytes.
  ASSERT_EQ(nothing, std::vector<uint8_t>{0});
  {
    const std::vector<uint8_t> body = descriptors_body(0, nothing);
    MemorySource source(body);
    const auto records = read_descriptors_header(source)->load_records(source, pool_);
    ASSERT_TRUE(records.ok());
    EXPECT_TRUE(records->empty());
  }
  {
    const std::vector<uint8_t> body = descriptors_body(1, nothing);
    MemorySource source(body);
    const auto records = read_descriptors_header(source)->load_records(source, pool_);
    ASSERT_FALSE(records.ok());
    EXPECT_EQ(records.error().message(), "Recording corrupt");
  }
  {
    // More descriptions than any reader accepts: refused before anything is read.
    TestSource source(descriptors_body(0x100001, nothing));
    // 0x100001 is 1048577, one more than 2^20. The header itself reads without complaint; the
    // refusal comes from load_records, and the count of reads shows that it comes before the
    // stored byte is fetched.
    const DescriptorsEntry entry = *read_descriptors_header(source);
    const size_t reads = source.reads;
    const auto records = entry.load_records(source, pool_);
    ASSERT_FALSE(records.ok());
    EXPECT_EQ(records.error().message(), "Recording corrupt");
    EXPECT_EQ(source.reads, reads);
  }
}

TEST_F(RecordReaderTest, StoredNameLengthAbove32IsCorrupt) {
  uint8_t raw[DescriptorRecord::kSize];
  testing::description("gaze", "combined", 1, 24).encode(raw);
  for (size_t offset : {92, 93}) {
    // A fresh copy for each offset; patching one shared buffer would leave 33 at offset 92 during
    // the second pass, and hide whether 93 is checked.
    std::vector<uint8_t> bytes(raw, raw + sizeof raw);
    bytes[offset] = 33;
    const std::vector<uint8_t> body = descriptors_body(1, compressed(bytes));
    MemorySource source(body);
    const auto records = read_descriptors_header(source)->load_records(source, pool_);
    ASSERT_FALSE(records.ok()) << offset;
    EXPECT_EQ(records.error().message(), "Recording corrupt");
  }
}

}  // namespace
}  // namespace tamsil
