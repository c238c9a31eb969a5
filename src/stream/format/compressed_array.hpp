// Reading back one compressed array of a record (the times or data of an
// array record, the keys, times or data of a block, the descriptions of a
// descriptors record) from its stored offset.
//
// Every length read from the stream is checked before it is used: a stored
// array above 32 MiB, one whose stored bytes the source does not hold, or one
// that states another uncompressed length than the record's header implies,
// is refused before anything is allocated for it.
//   stored length above 32 MiB             "Recording corrupt"
//   stated length above the expected size  "Supplied buffer too small"
//   stated length below the expected size  "Recording corrupt"
//   malformed compressed bytes             the decompressor's error
//   a failed seek or read of the source    "I/O error", caused by the failure
// A stated length must also be one the stored bytes can decompress to
// (max_decompressed_length): a larger one is malformed ("Malformed compressed
// data", what decompressing it gives), found before anything is allocated for
// it, so a length read from the stream never sizes an allocation larger than
// the stored bytes can fill.
// The loads pass the stored bytes through a scratch vector from the pool
// (taken at length 0, sized to the array, given back emptied); after a failure
// it is dropped. The reads into a ReadScratch reuse its arrays from record to
// record instead, and neither zero-fills nor allocates once they have grown.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.hpp"
#include "platform/pages.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_source.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {

// The arrays a reading pass decompresses one record's arrays into, kept for
// the next record. What they hold is valid until the next read into them.
struct ReadScratch {
  platform::PagedVector<uint8_t> stored;  // the stored (compressed) bytes being read
  platform::PagedVector<int64_t> times;
  platform::PagedVector<uint8_t> data;
};

// Reads the array stored as `stored_length` bytes at `offset` into `out`,
// which then holds exactly `count` elements of T (little-endian u64 or i64
// values, track handles in their u64 form, or bytes), with the checks of
// load_compressed_array; the stored bytes pass through `stored`. On failure
// the contents of both are unspecified.
template <class T>
Status read_array_into(ByteSource& source, uint64_t offset, uint32_t stored_length, uint64_t count,
                       platform::PagedVector<uint8_t>& stored, platform::PagedVector<T>& out);

// The two steps of read_array_into for a caller that finds the destination
// itself: read_stored_array reads the stored bytes into `stored` and checks
// them against `expected_length` (the checks of load_compressed_array); then
// decompress_stored fills all of `destination`, which holds exactly that
// many bytes, from them.
Status read_stored_array(ByteSource& source, uint64_t offset, uint32_t stored_length,
                         uint64_t expected_length, platform::PagedVector<uint8_t>& stored);
Status decompress_stored(std::span<const uint8_t> stored, std::span<uint8_t> destination);

// Fills all of `destination` with the array stored as `stored_length` bytes
// at `offset`.
Status read_compressed_array(ByteSource& source, BufferPool<uint8_t>& pool, uint64_t offset,
                             uint32_t stored_length, std::span<uint8_t> destination);

// The array stored as `stored_length` bytes at `offset`, which must
// decompress to exactly `expected_length` bytes. The result is allocated only
// once the stored bytes have been found to hold that much.
Result<std::vector<uint8_t>> load_compressed_array(ByteSource& source, BufferPool<uint8_t>& pool,
                                                   uint64_t offset, uint32_t stored_length,
                                                   uint64_t expected_length);

// The `count` little-endian u64 or i64 values stored as `stored_length` bytes
// at `offset` (times, block keys), with the checks of load_compressed_array.
Result<std::vector<uint64_t>> load_compressed_u64s(ByteSource& source, BufferPool<uint8_t>& pool,
                                                   uint64_t offset, uint32_t stored_length,
                                                   uint64_t count);
Result<std::vector<int64_t>> load_compressed_i64s(ByteSource& source, BufferPool<uint8_t>& pool,
                                                  uint64_t offset, uint32_t stored_length,
                                                  uint64_t count);

}  // namespace tamsil
