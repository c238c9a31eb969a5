// Compressed blocks (kind 4): the samples of several tracks in one record.
//
// Body: the 36-byte BlockHeader, then the compressed keys (one handle per
// sample, u64 form), the compressed times (one i64 per sample) and the
// compressed data (every sample's size_of bytes, back to back).
//   0 smallest time i64   8 largest time i64   16 count n u32
//   20 data length L u32   24 compressed keys length k u32
//   28 compressed times length t u32   32 compressed data length d u32
// The smallest and largest time are scanned over all n times. Sample i has
// key i, time i and the next size_of(key i) bytes of the data.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_sink.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {

struct BlockHeader {
  static constexpr size_t kSize = 36;

  int64_t min_time = 0;
  int64_t max_time = 0;
  uint32_t count = 0;
  uint32_t data_length = 0;
  uint32_t compressed_keys_length = 0;
  uint32_t compressed_times_length = 0;
  uint32_t compressed_data_length = 0;

  std::array<uint8_t, kSize> encode() const;
  static BlockHeader decode(const uint8_t* in);
};

// The room a block's compression of one array may take: 128 MiB.
inline constexpr size_t kBlockScratchSize = 0x8000000;

// Writes one block of keys.size() == times.size() samples (an internal fault
// otherwise); nothing for none. When the compression bound of the data, of the
// times or of the keys exceeds 128 MiB (data above 115,043,740 bytes, more
// than 14,380,467 samples) it fails with "Supplied buffer too small" and
// writes nothing. The block is readable only when each stored array stays
// within 32 MiB: writers use write_compressed_blocks, which guarantees it.
// Errors of the sink as for write_array_record.
Status write_compressed_block(ByteSink& sink, BufferPool<uint8_t>& pool,
                              std::span<const TrackHandle> keys, std::span<const int64_t> times,
                              std::span<const uint8_t> data);

// Writes the samples as consecutive blocks of at most 3,595,114 samples and
// 28,760,915 data bytes each, cut between samples, so that every block is
// readable whatever the size of the flush. `data` must hold the sum of the
// keys' size_of bytes (an internal fault otherwise). After a failure the
// sink may hold the earlier blocks and part of the failing one.
Status write_compressed_blocks(ByteSink& sink, BufferPool<uint8_t>& pool,
                               std::span<const TrackHandle> keys, std::span<const int64_t> times,
                               std::span<const uint8_t> data);

}  // namespace tamsil
