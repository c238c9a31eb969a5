// Payload records (kind 3): one variable-size payload (a label, an image, mesh
// data, a video packet) of one track.
//
// Body: the 26-byte PayloadHeader, then the stored bytes.
//   0 length u32 (the payload's own)   4 stored length u32
//   8 compressed u8 (1: the stored bytes are its Snappy compression)
//   9 time i64   17 handle (u64 form)   25 payload index u8
// The time comes before the handle. Raw payloads store length bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_sink.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {

struct PayloadHeader {
  static constexpr size_t kSize = 26;

  uint32_t length = 0;
  uint32_t stored_length = 0;
  uint8_t compressed = 0;  // as stored; only the value 1 means compressed
  int64_t time = 0;
  TrackHandle handle{};
  uint8_t index = 0;

  bool is_compressed() const { return compressed == 1; }

  std::array<uint8_t, kSize> encode() const;
  static PayloadHeader decode(const uint8_t* in);
};

// Whether a body of 26 bytes plus `stored_length` bytes fits the u32 record
// length, that is whether stored_length < 2^32 - 26.
bool payload_body_fits(uint64_t stored_length);

// Writes one payload record. "Payload too large" (and nothing written) when
// the body, 26 bytes plus the stored bytes, would not fit the u32 record
// length. Every sink failure comes behind "I/O error".
Status write_payload_record(ByteSink& sink, BufferPool<uint8_t>& pool,
                            std::span<const uint8_t> payload, TrackHandle handle, int64_t time,
                            uint8_t index, bool compress);

}  // namespace tamsil
