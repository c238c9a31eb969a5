// Reading payload records (kind 3) back: the fixed header with the stream
// offset of the stored bytes, and the fetch of a payload into the caller's
// buffer.
//
// A payload is compressed only when its compressed byte is exactly 1; any
// other value means raw, and a raw payload must store exactly its length
// ("Recording corrupt" otherwise, found when the header is read), and a
// compressed payload's length must not exceed what its stored bytes can
// decompress to (max_decompressed_length; "Recording corrupt" likewise), so
// that a length read from the stream never sizes an allocation larger than
// the stored bytes can fill. A fetch
// reads nothing unless the caller's buffer is exactly as long as the payload
// ("The supplied buffer did not match the payload to obtain."). A compressed
// payload must state exactly that length before it is decompressed: a larger
// one is "Supplied buffer too small", a smaller one, or bytes that decompress
// to another length, "Failed to decompress payload.".
#pragma once

#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_source.hpp"
#include "stream/format/payload_record.hpp"

namespace tamsil {

struct PayloadEntry {
  PayloadHeader header;
  uint64_t bytes_offset = 0;  // right after the header

  // The stored bytes that follow the header.
  uint64_t stored_length() const { return header.stored_length; }
};

// Reads the 26 header bytes at the source's position ("I/O error" with the
// cause when it cannot) and returns the entry, with the offset of the stored
// bytes counted from the position after them, once check_payload_lengths has
// accepted it.
Result<PayloadEntry> read_payload_header(ByteSource& source);
// The same without the check, for a reader that checks the record's framing
// in between.
Result<PayloadEntry> read_payload_fields(ByteSource& source);
// "Recording corrupt" unless the header's length fits its stored bytes (see
// above).
Status check_payload_lengths(const PayloadHeader& header);

// Fills all of `destination` with the payload and returns its length. The
// stored bytes of a compressed payload pass through a scratch vector of the
// pool (taken at length 0, given back emptied).
Result<uint64_t> read_payload_bytes(ByteSource& source, BufferPool<uint8_t>& pool,
                                    const PayloadEntry& entry, std::span<uint8_t> destination);

}  // namespace tamsil
