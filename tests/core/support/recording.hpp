// Takes a written stream apart without the library's readers: the 16 header
// bytes, then every record decoded (descriptions, arrays, payloads with their
// bytes decompressed, blocks). A malformed stream fails the test.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "stream/format/descriptor.hpp"
#include "stream/format/payload_record.hpp"
#include "tamsil.h"

namespace tamsil::testing {

struct ArrayRecord {
  TrackHandle handle;
  std::vector<int64_t> times;
  std::vector<uint8_t> data;
};

struct PayloadRecord {
  PayloadHeader header;
  std::vector<uint8_t> bytes;  // decompressed when stored compressed
};

struct BlockRecord {
  std::vector<TrackHandle> keys;
  std::vector<int64_t> times;
  std::vector<uint8_t> data;
};

struct Recording {
  std::vector<uint8_t> header;
  std::string kinds;  // one letter per record in stream order: D A P B E
  std::vector<DescriptorRecord> descriptors;
  std::vector<ArrayRecord> arrays;
  std::vector<PayloadRecord> payloads;
  std::vector<BlockRecord> blocks;

  // The descriptions of (cls, prop), in stream order.
  std::vector<DescriptorRecord> tracks_of(std::string_view cls, std::string_view prop) const;
  // The samples of `handle`: those of its arrays, then those of the blocks.
  ArrayRecord samples_of(TrackHandle handle) const;
};

// `bytes` starting with the stream header.
Recording parse_recording(std::span<const uint8_t> bytes);

// The header bytes of every recording of this library.
std::vector<uint8_t> stream_header_bytes();

}  // namespace tamsil::testing
