#include "stream/format/compression.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "stream/byte_source.hpp"
#include "stream/format/compressed_array.hpp"
#include "stream/format/record_limits.hpp"

namespace tamsil {
namespace {

TEST(CompressionTest, Bounds) {
  EXPECT_EQ(max_compressed_length(0), 32u);
  EXPECT_EQ(max_compressed_length(kMaxArrayInput), kMaxStoredArray);
  EXPECT_GT(max_compressed_length(kMaxArrayInput + 1), kMaxStoredArray);
  EXPECT_EQ(max_compressed_length(115'043'740), 134'217'728u);
  EXPECT_EQ(kMaxSamplesPerRecord, 3'595'114u);
  EXPECT_EQ(kMaxDescriptorsPerRecord, 299'592u);
}

TEST(CompressionTest, NoInputDecompressesToMoreThanItsBound) {
  // Runs of one byte value are the best case of the format: long copies,
  // 64 bytes for every 3 stored ones.
  for (size_t n : {size_t{0}, size_t{1}, size_t{64}, size_t{4096}, size_t{1} << 20}) {
    std::vector<uint8_t> stored;
    ASSERT_TRUE(compress_append(std::vector<uint8_t>(n, 0), stored).ok());
    SCOPED_TRACE(::testing::Message() << n << " bytes stored as " << stored.size());
    EXPECT_GE(max_decompressed_length(stored.size()), n);
  }
  // A stream made of the most productive element only: the varint of the
  // stated length (here one byte), then copies of 64 bytes at a 2-byte
  // offset, 3 bytes each. A bound any smaller would refuse it.
  EXPECT_EQ(max_decompressed_length(1 + 3), 64u);
  EXPECT_EQ(max_decompressed_length(1 + 3 * 1000), 64'000u);
  EXPECT_EQ(max_decompressed_length(0), 0u);
  EXPECT_EQ(max_decompressed_length(1), 0u);
}

TEST(CompressionTest, TwoToThe32Rule) {
  // The largest input whose bound stays below 2^32.
  const size_t largest = 3'681'400'511;
  ASSERT_LT(max_compressed_length(largest), uint64_t{1} << 32);
  ASSERT_GE(max_compressed_length(largest + 1), uint64_t{1} << 32);
  EXPECT_TRUE(compressed_bound(largest).ok());
  for (size_t refused : {largest + 1, size_t{1} << 32, size_t{1} << 40}) {
    EXPECT_FALSE(compressed_bound(refused).ok()) << refused;
  }
}

TEST(CompressionTest, RoundTripAppends) {
  std::vector<uint8_t> input(1000);
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> out = {0xAA, 0xBB};
  const Result<size_t> length = compress_append(input, out);
  ASSERT_TRUE(length.ok());
  EXPECT_EQ(out.size(), 2 + *length);
  EXPECT_EQ(out[0], 0xAA);
  const std::span<const uint8_t> stored(out.data() + 2, *length);
  EXPECT_EQ(*stated_length(stored), 1000u);
  std::vector<uint8_t> back(1000);
  ASSERT_EQ(*decompress_into(stored, back), 1000u);
  EXPECT_EQ(back, input);

  std::vector<uint8_t> empty;
  ASSERT_EQ(*compress_append({}, empty), 1u);
  EXPECT_EQ(empty, std::vector<uint8_t>{0});
}

TEST(CompressionTest, DecompressionNeverExceedsItsRoom) {
  std::vector<uint8_t> stored;
  ASSERT_TRUE(compress_append(std::vector<uint8_t>(73, 5), stored).ok());
  std::vector<uint8_t> room(72);
  const Result<size_t> refused = decompress_into(stored, room);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "Supplied buffer too small");
  const std::vector<uint8_t> garbage = {0x05, 0xFF, 0xFF};
  EXPECT_FALSE(decompress_into(garbage, room).ok());
  EXPECT_FALSE(stated_length(std::vector<uint8_t>{0xFF, 0xFF}).ok());
}

// Reading one array back from its offset, with every stream length checked.
TEST(CompressedArrayTest, StatedLengthMustMatch) {
  std::vector<uint8_t> bytes = {1, 2, 3};  // the array starts at offset 3
  const size_t stored = *compress_append(std::vector<uint8_t>(72, 4), bytes);
  struct Case {
    size_t expected;
    const char* error;  // null when accepted
  };
  const Case cases[] = {
      {72, nullptr}, {71, "Supplied buffer too small"}, {73, "Recording corrupt"}};
  for (const Case& c : cases) {
    MemorySource source(bytes);
    BufferPool<uint8_t> pool;
    std::vector<uint8_t> destination(c.expected);
    const Status read =
        read_compressed_array(source, pool, 3, static_cast<uint32_t>(stored), destination);
    const Result<std::vector<uint8_t>> loaded =
        load_compressed_array(source, pool, 3, static_cast<uint32_t>(stored), c.expected);
    if (c.error == nullptr) {
      ASSERT_TRUE(read.ok());
      ASSERT_TRUE(loaded.ok());
      EXPECT_EQ(destination, std::vector<uint8_t>(72, 4));
      EXPECT_EQ(*loaded, destination);
      EXPECT_EQ(pool.kept(0), 1u);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message(), c.error);
      ASSERT_FALSE(loaded.ok());
      EXPECT_EQ(loaded.error().message(), c.error);
    }
  }
}

TEST(CompressedArrayTest, LengthsFromTheStreamAreChecked) {
  std::vector<uint8_t> bytes;
  const size_t stored = *compress_append(std::vector<uint8_t>(10, 1), bytes);
  BufferPool<uint8_t> pool;
  MemorySource source(bytes);
  // Stored bytes beyond the source: an I/O error (unexpected end).
  const auto truncated =
      load_compressed_array(source, pool, 0, static_cast<uint32_t>(stored + 1), 10);
  ASSERT_FALSE(truncated.ok());
  EXPECT_TRUE(truncated.error().has_io_context());
  EXPECT_TRUE(truncated.error().is_unexpected_eof());
  // A stored array above 32 MiB is refused before anything is read.
  const auto huge = load_compressed_array(source, pool, 0, kMaxStoredArray + 1, 10);
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().message(), "Recording corrupt");
  // A stated length of about 4 GiB over a few bytes is refused before the
  // destination is allocated.
  const std::vector<uint8_t> liar = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00};
  MemorySource lying(liar);
  const auto refused = load_compressed_array(lying, pool, 0, 6, 0xFFFFFFFFu);
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(refused.error().has_io_context());
}

}  // namespace
}  // namespace tamsil
