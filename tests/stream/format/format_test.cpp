/*
 * Pins down the exact bytes of the stream's fixed-size parts: the 16-byte stream header of two
 * 8-byte format words, and the 5-byte record header of a kind byte and a little-endian 32-bit
 * length. The tests write into a MemorySink, compare its bytes and the size of each write, then
 * decode those bytes or read them through a MemorySource. Failed writes and input cut short show
 * which errors carry an I/O context and which only complain of an unknown kind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/version.hpp"
#include "stream/byte_source.hpp"
#include "stream/format/format_id.hpp"
#include "stream/format/record_header.hpp"
#include "stream/io/memory_sink.hpp"

namespace tamsil {
namespace {

TEST(FormatIdTest, StreamHeaderBytes) {
  MemorySink sink;
  ASSERT_TRUE(write_stream_header(sink, dialect_word()).ok());
  const std::vector<uint8_t> expected = {'V', 'R', 'L', 'N', 0, 2, 0, 0,
                                         'T', 'M', 'S', 'L', 0, 4, 0, 0};
  EXPECT_EQ(sink.bytes(), expected);
  // Each word goes out as two 4-byte writes, magic then version, so the second write is the first
  // word's version.
  EXPECT_EQ(sink.write_sizes(), (std::vector<size_t>{4, 4, 4, 4}));

  const StreamHeader header{stream_word(), dialect_word()};
  const auto encoded = header.encode();
  EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), expected);
  const StreamHeader decoded = StreamHeader::decode(expected.data());
  EXPECT_EQ(decoded.stream, header.stream);
  EXPECT_EQ(decoded.application, header.application);
}

TEST(FormatIdTest, PackAndVersion) {
  const uint64_t word = FormatId::pack(kStreamMagic, version_new(2, 7, 3));
  // The magic takes the low 32 bits. Stored little-endian, version 2.7.3 follows it as the bytes
  // 0, 2, 7, 3, so the major number is the second version byte, not the first.
  EXPECT_EQ(word, uint64_t{0x0307020000000000} | kStreamMagic);
  const Version version = FormatId::version(word);
  EXPECT_EQ(version.major, 2);
  EXPECT_EQ(version.minor, 7);
  EXPECT_EQ(version.patch, 3);
  EXPECT_EQ(version.build, 0);
  EXPECT_EQ(FormatId::magic(word), kStreamMagic);
}

TEST(FormatIdTest, ReadBack) {
  MemorySink sink;
  ASSERT_TRUE(write_stream_header(sink, dialect_word()).ok());
  MemorySource source(sink.bytes());
  EXPECT_EQ(*FormatId::read(source), stream_word());
  EXPECT_EQ(*FormatId::read(source), dialect_word());
  const Result<uint64_t> beyond = FormatId::read(source);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.error().message(), "I/O error");
  EXPECT_TRUE(beyond.error().is_unexpected_eof());

  // Six bytes hold a whole magic but only half a version; a partial word is an error, not a short
  // result.
  MemorySource cut(std::span<const uint8_t>(sink.bytes()).first(6));
  EXPECT_FALSE(FormatId::read(cut).ok());
}

// The first case has odd versions and an odd application word and still passes; the third holds
// both known words, but swapped, and is refused.
TEST(FormatIdTest, OnlyTheStreamMagicIsChecked) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool accepted;
  };
  const Case cases[] = {
      {{'V', 'R', 'L', 'N', 7, 9, 9, 9, 'X', 'X', 'X', 'X', 1, 1, 1, 1}, true},
      {{'V', 'R', 'L', 'M', 0, 2, 0, 0, 'T', 'M', 'S', 'L', 0, 4, 0, 0}, false},
      {{'T', 'M', 'S', 'L', 0, 4, 0, 0, 'V', 'R', 'L', 'N', 0, 2, 0, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamHeader::decode(c.bytes.data()).has_stream_magic(), c.accepted);
  }
}

TEST(FormatIdTest, FailingWriteStopsTheHeader) {
  MemorySink sink;
  // Writes count from 0, so the first magic gets through and its version is refused.
  sink.fail_write(1);
  const Status status = write_stream_header(sink, dialect_word());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "I/O error");
  EXPECT_EQ(status.error().cause_count(), 1u);
  EXPECT_EQ(status.error().cause(0).kind, ErrorKind::Os);
  EXPECT_EQ(sink.write_sizes(), (std::vector<size_t>{4}));
}

TEST(RecordHeaderTest, KindsFromBytes) {
  for (uint8_t byte = 0; byte <= 5; ++byte) {
    const Result<RecordKind> kind = record_kind_from_byte(byte);
    // Without the cast to int the byte would be printed as a character.
    ASSERT_TRUE(kind.ok()) << int(byte);
    EXPECT_EQ(record_kind_to_byte(*kind), byte);
  }
  for (unsigned byte : {6u, 7u, 42u, 255u}) {
    const Result<RecordKind> kind = record_kind_from_byte(static_cast<uint8_t>(byte));
    ASSERT_FALSE(kind.ok());
    EXPECT_EQ(kind.error().message(), "Recording type unknown " + std::to_string(byte));
    EXPECT_FALSE(kind.error().has_io_context());
  }
}

TEST(RecordHeaderTest, EncodeDecode) {
  const RecordHeader header{RecordKind::Array, 57};
  const auto bytes = header.encode();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
            (std::vector<uint8_t>{1, 57, 0, 0, 0}));
  const Result<RecordHeader> decoded = RecordHeader::decode(bytes.data());
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->kind, RecordKind::Array);
  EXPECT_EQ(decoded->length, 57u);

  const uint8_t unknown[] = {9, 0, 0, 0, 0};
  const Result<RecordHeader> refused = RecordHeader::decode(unknown);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "Recording type unknown 9");
}

TEST(RecordHeaderTest, ReadFromSource) {
  // Five bytes of a good header, five of an unknown kind, then three. The refused header must
  // still be consumed whole, or the third read would start inside it and find enough bytes.
  const std::vector<uint8_t> bytes = {1, 57, 0, 0, 0, 7, 0, 0, 0, 0, 2, 0, 0};
  MemorySource source(bytes);
  const Result<RecordHeader> first = read_record_header(source);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->kind, RecordKind::Array);
  EXPECT_EQ(first->length, 57u);
  // A complete header of an unknown kind is an error of its own...
  const Result<RecordHeader> unknown = read_record_header(source);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message(), "Recording type unknown 7");
  EXPECT_FALSE(unknown.error().has_io_context());
  // ...while one cut short after 3 bytes is the end of the data.
  const Result<RecordHeader> cut = read_record_header(source);
  ASSERT_FALSE(cut.ok());
  EXPECT_TRUE(cut.error().has_io_context());
  EXPECT_TRUE(cut.error().is_unexpected_eof());
}

TEST(RecordHeaderTest, HeaderAndEndRecordAreTwoWrites) {
  MemorySink sink;
  ASSERT_TRUE(write_record_header(sink, RecordKind::Payload, 0x01020304).ok());
  ASSERT_TRUE(write_end_record(sink).ok());
  EXPECT_EQ(sink.bytes(), (std::vector<uint8_t>{3, 4, 3, 2, 1, 5, 0, 0, 0, 0}));
  EXPECT_EQ(sink.write_sizes(), (std::vector<size_t>{1, 4, 1, 4}));
}

TEST(RecordHeaderTest, FailedHeaderWriteCarriesIoContext) {
  for (size_t failing : {0u, 1u}) {
    MemorySink sink;
    sink.fail_write(failing);
    const Status status = write_record_header(sink, RecordKind::Array, 10);
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.error().has_io_context());
    // The index of the failing write equals the number of writes that got through before it.
    EXPECT_EQ(sink.write_sizes().size(), failing);
  }
}

}  // namespace
}  // namespace tamsil
