// Recordings put together byte by byte, for content that the library's own
// writers never produce (names with a NUL in them, repeated handles). Arrays
// are "compressed" as one Snappy literal, which every Snappy decoder reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tamsil.h"

namespace tamsil_test {

// One 96-byte track description; the names are stored with their length
// byte, whatever bytes they hold (at most 32 each).
struct TrackDescription {
  std::string cls;
  std::string prop;
  uint64_t entity_id = 0;
  uint64_t user = 0;
  TrackHandle handle{};
  uint32_t well_known_type = 0;
};

// The 16 header bytes of a recording of this library's format.
std::vector<uint8_t> crafted_stream_header();

// `bytes` as a raw Snappy stream of literals.
std::vector<uint8_t> snappy_literal(const std::vector<uint8_t>& bytes);

// Appends a record: the kind byte, the body's length, the body.
void append_record(std::vector<uint8_t>& out, uint8_t kind, const std::vector<uint8_t>& body);

// The body of a descriptors record holding `tracks`.
std::vector<uint8_t> descriptors_body(const std::vector<TrackDescription>& tracks);

inline constexpr uint8_t kDescriptorsRecord = 2;

}  // namespace tamsil_test
