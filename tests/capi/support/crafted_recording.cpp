/*
 * Builds pieces of a recording as plain byte vectors, so tests control every stored byte.
 * descriptors_body() lays out the tracks, wraps them with snappy_literal() and puts the count and
 * size in front; append_record() then frames such a body behind the stream header. Integers go
 * through put_le(), whatever the host's byte order.
 */
#include "capi/support/crafted_recording.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tamsil_test {

namespace {

// Writes the lowest byte first: the 32-bit value 0x01020304 becomes 04 03 02 01. The width of T
// decides how many bytes are stored, so callers must pass the exact type.
template <class T>
void put_le(std::vector<uint8_t>& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
  }
}

void put_name(std::vector<uint8_t>& out, const std::string& name) {
  EXPECT_LE(name.size(), 32u) << "a stored name holds at most 32 bytes";
  std::vector<uint8_t> field(32, 0);
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 32), field.begin());
  out.insert(out.end(), field.begin(), field.end());
}

}  // namespace

std::vector<uint8_t> crafted_stream_header() {
  return {'V', 'R', 'L', 'N', 0, 2, 0, 0, 'T', 'M', 'S', 'L', 0, 4, 0, 0};
}

std::vector<uint8_t> snappy_literal(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
  // Empty input gives a single 0 and no literals.
  for (uint64_t n = bytes.size();; n >>= 7) {  // the stated length, a varint
    out.push_back(static_cast<uint8_t>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
    if (n < 0x80) break;
  }
  // Literals of up to 65536 bytes: tag 61 << 2, then the length - 1 in 2 bytes.
  for (size_t at = 0; at < bytes.size();) {
    // At most 65536, so that the length less one fits into 16 bits. 70000 bytes become literals of
    // 65536 and 4464.
    const size_t length = std::min<size_t>(bytes.size() - at, 65536);
    out.push_back(61 << 2);
    put_le(out, static_cast<uint16_t>(length - 1));
    out.insert(out.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
               bytes.begin() + static_cast<ptrdiff_t>(at + length));
    at += length;
  }
  return out;
}

void append_record(std::vector<uint8_t>& out, uint8_t kind, const std::vector<uint8_t>& body) {
  out.push_back(kind);
  put_le(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> descriptors_body(const std::vector<TrackDescription>& tracks) {
  std::vector<uint8_t> records;
  for (const TrackDescription& track : tracks) {
    put_name(records, track.cls);
    put_name(records, track.prop);
    put_le(records, track.entity_id);
    put_le(records, track.user);
    put_le(records, track.handle.size_of);
    put_le(records, uint16_t{0});
    put_le(records, track.handle.id);
    put_le(records, track.well_known_type);
    // The names are padded with zeros, so only these lengths can tell a NUL inside a name from the
    // padding.
    records.push_back(static_cast<uint8_t>(track.cls.size()));
    records.push_back(static_cast<uint8_t>(track.prop.size()));
    put_le(records, uint16_t{0});
  }
  const std::vector<uint8_t> compressed = snappy_literal(records);
  std::vector<uint8_t> body;
  put_le(body, static_cast<uint32_t>(tracks.size()));
  put_le(body, static_cast<uint32_t>(compressed.size()));
  body.insert(body.end(), compressed.begin(), compressed.end());
  return body;
}

}  // namespace tamsil_test
