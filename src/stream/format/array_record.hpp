// Array records (kind 1): the samples of one track.
//
// Body: the 36-byte ArrayHeader, then the compressed times (i64 each, in the
// order they were appended) and the compressed data (the elements back to
// back in the same order).
//   0 handle (u64 form)   8 count u32   12 first time i64   20 last time i64
//   28 compressed times length u32   32 compressed data length u32
// First and last time are the first and the last entry, not the extremes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_sink.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {

struct ArrayHeader {
  static constexpr size_t kSize = 36;

  TrackHandle handle{};
  uint32_t count = 0;
  int64_t first_time = 0;
  int64_t last_time = 0;
  uint32_t compressed_times_length = 0;
  uint32_t compressed_data_length = 0;

  std::array<uint8_t, kSize> encode() const;
  static ArrayHeader decode(const uint8_t* in);
};

// Writes the samples of track `handle`: `times` and `data` with
// times.size() * handle.size_of bytes (a mismatch, or a size_of of 0, is an
// internal fault). Nothing is written for no samples. The samples are split
// over as many records as needed to keep each record within 3,595,114 samples
// and 28,760,915 data bytes, so that no stored array exceeds 32 MiB.
//
// A failure of a record header's write comes behind "I/O error", a failure of
// a body's write is the sink's own error. After a failure the sink may hold
// the earlier records and part of the failing one.
Status write_array_record(ByteSink& sink, BufferPool<uint8_t>& pool, TrackHandle handle,
                          std::span<const uint8_t> data, std::span<const int64_t> times);

}  // namespace tamsil
