// Reading array records (kind 1) back: the fixed header with the stream
// offsets of the two compressed arrays, and their loads.
//
// The loads check every length read from the stream before they allocate (see
// compressed_array.hpp): the times must decompress to exactly 8 bytes per
// sample, the data to exactly count * size_of bytes (in 64 bits).
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_source.hpp"
#include "stream/format/array_record.hpp"
#include "stream/format/compressed_array.hpp"
#include "stream/replay/replay_item.hpp"

namespace tamsil {

struct ChunkEntry {
  ArrayHeader header;
  uint64_t times_offset = 0;  // right after the header
  uint64_t data_offset = 0;   // times_offset + t

  // t + d: the bytes that follow the header.
  uint64_t stored_length() const;
  // count * size_of: the length of the decompressed data.
  uint64_t data_length() const;

  Result<std::vector<int64_t>> load_times(ByteSource& source, BufferPool<uint8_t>& pool) const;
  Result<std::vector<uint8_t>> load_data(ByteSource& source, BufferPool<uint8_t>& pool) const;
  // The same into scratch.times and scratch.data (compressed_array.hpp).
  Status read_times(ByteSource& source, ReadScratch& scratch) const;
  Status read_data(ByteSource& source, ReadScratch& scratch) const;
  // Both straight into `room` (the stored bytes pass through
  // scratch.stored), with the checks and in the order of read_times and
  // read_data: each array's room is asked for only once its stored bytes
  // have been found to hold the array. Places the samples once both are in.
  Status read_into(ByteSource& source, ReadScratch& scratch, SampleRoom& room) const;
};

// Reads the 36 header bytes at the source's position ("I/O error" with the
// cause when it cannot) and returns the entry, with offsets counted from the
// position after them.
Result<ChunkEntry> read_array_header(ByteSource& source);

}  // namespace tamsil
