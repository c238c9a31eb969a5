/*
 * Turns samples of several tracks into compressed block records and converts the fixed block
 * header to and from bytes. write_compressed_blocks cuts a flush into ranges within the record
 * limits and passes each to write_compressed_block. That compresses keys, times and data one after
 * another behind room kept for the header, fills the header in once the compressed lengths are
 * known, and hands the body to write_record. The key, time and data spans run in step, so their
 * order must not change between them.
 */
#include "stream/format/compressed_block.hpp"

#include <algorithm>

#include "stream/endian.hpp"
#include "stream/format/compression.hpp"
#include "stream/format/record_limits.hpp"
#include "stream/format/record_writer.hpp"
#include "stream/messages.hpp"

namespace tamsil {

// The array starts uninitialised, and the stores cover all of it: 2 * 8 + 5 * 4 = 36 bytes. A
// change to a field's type shifts this layout and must be matched in decode.
std::array<uint8_t, BlockHeader::kSize> BlockHeader::encode() const {
  std::array<uint8_t, kSize> out;
  store_le(out.data(), min_time);
  store_le(out.data() + 8, max_time);
  store_le(out.data() + 16, count);
  store_le(out.data() + 20, data_length);
  store_le(out.data() + 24, compressed_keys_length);
  store_le(out.data() + 28, compressed_times_length);
  store_le(out.data() + 32, compressed_data_length);
  return out;
}

// `in` must hold 36 bytes. The fields are taken as they are, so the lengths are still claims that
// a reader has to check against the record.
BlockHeader BlockHeader::decode(const uint8_t* in) {
  BlockHeader header;
  header.min_time = load_le<int64_t>(in);
  header.max_time = load_le<int64_t>(in + 8);
  header.count = load_le<uint32_t>(in + 16);
  header.data_length = load_le<uint32_t>(in + 20);
  header.compressed_keys_length = load_le<uint32_t>(in + 24);
  header.compressed_times_length = load_le<uint32_t>(in + 28);
  header.compressed_data_length = load_le<uint32_t>(in + 32);
  return header;
}

namespace {

// At the limit, 115,043,740 bytes give 115,043,740 + 19,173,956 + 32 = 134,217,728, exactly 128
// MiB; one byte more is refused.
bool fits_scratch(size_t n) { return max_compressed_length(n) <= kBlockScratchSize; }

}  // namespace

Status write_compressed_block(ByteSink& sink, BufferPool<uint8_t>& pool,
                              std::span<const TrackHandle> keys, std::span<const int64_t> times,
                              std::span<const uint8_t> data) {
  TAMSIL_CHECK(keys.size() == times.size(), "block: keys and times differ in number");
  // Has to come before the scan for the extremes, which has no element to point at in an empty
  // range.
  if (times.empty()) return ok_status();
  const size_t key_bytes = keys.size() * kTrackHandleSize;
  // Checked in this order (data, times, keys) before anything is compressed.
  if (!fits_scratch(data.size()) || !fits_scratch(times.size_bytes()) || !fits_scratch(key_bytes)) {
    return Error::message(std::string(kSuppliedBufferTooSmall));
  }
  BlockHeader header;
  // The times need not be sorted: 5, 3, 9 gives 3 and 9.
  const auto [min, max] = std::minmax_element(times.begin(), times.end());
  header.min_time = *min;
  header.max_time = *max;
  // The casts to u32 lose nothing, since the size checks above keep both values far below 2^32.
  header.count = static_cast<uint32_t>(times.size());
  header.data_length = static_cast<uint32_t>(data.size());

  PooledVector<uint8_t> encoded_keys = pool.take(0);
  encoded_keys.resize(key_bytes);
  for (size_t i = 0; i < keys.size(); ++i) {
    store_le(encoded_keys.data() + i * kTrackHandleSize, handle_to_u64(keys[i]));
  }
  PooledVector<uint8_t> body = pool.take(0);
  // Holds the place of the header, whose last three fields are known only after compression.
  body.resize(BlockHeader::kSize);
  // The order of the three appends is the order in the record. A reader finds each array by adding
  // up the lengths: with 20 bytes of keys and 30 of times, the data starts at 36 + 20 + 30 = 86.
  header.compressed_keys_length =
      static_cast<uint32_t>(TAMSIL_TRY(compress_append(encoded_keys, body)));
  header.compressed_times_length =
      static_cast<uint32_t>(TAMSIL_TRY(compress_append(as_le_bytes(times), body)));
  // Empty data still takes one stored byte, so this length is then 1 while data_length is 0.
  header.compressed_data_length = static_cast<uint32_t>(TAMSIL_TRY(compress_append(data, body)));
  encoded_keys.clear();
  pool.give_back(std::move(encoded_keys));
  const auto fixed = header.encode();
  std::copy(fixed.begin(), fixed.end(), body.begin());
  TAMSIL_TRY(write_record(sink, RecordKind::CompressedBlock, body, BodyErrors::Raw));
  body.clear();
  pool.give_back(std::move(body));
  return ok_status();
}

Status write_compressed_blocks(ByteSink& sink, BufferPool<uint8_t>& pool,
                               std::span<const TrackHandle> keys, std::span<const int64_t> times,
                               std::span<const uint8_t> data) {
  TAMSIL_CHECK(keys.size() == times.size(), "block: keys and times differ in number");
  uint64_t needed = 0;
  for (const TrackHandle& key : keys) needed += key.size_of;
  // The ranges cut below rely on this equality to stay within `data` and to use all of it.
  TAMSIL_CHECK(needed == data.size(), "block: data length differs from its samples' sizes");
  size_t first = 0;       // the first sample of the block being gathered
  size_t data_start = 0;  // its first data byte
  size_t data_end = 0;    // one past the data of the samples gathered so far
  // Runs one step past the last sample so that the final block is written by the same branch;
  // keys[i] is not read in that step. Without samples, it passes an empty range, which writes
  // nothing.
  for (size_t i = 0; i <= keys.size(); ++i) {
    const bool end = i == keys.size();
    const size_t size_of = end ? 0 : keys[i].size_of;
    // Closes the block before sample i when i would not fit. With 28,760,900 bytes gathered, a
    // 15-byte sample still goes in and a 16-byte one starts the next block. A sample's u16 size is
    // far below the limit, so a cut made for data never leaves an empty block.
    if (end || i - first == kMaxSamplesPerRecord ||
        data_end - data_start + size_of > kMaxArrayInput) {
      TAMSIL_TRY(write_compressed_block(sink, pool, keys.subspan(first, i - first),
                                        times.subspan(first, i - first),
                                        data.subspan(data_start, data_end - data_start)));
      first = i;
      data_start = data_end;
    }
    // Added after the cut, so that the bytes of sample i count towards the block it belongs to.
    data_end += size_of;
  }
  return ok_status();
}

}  // namespace tamsil
