// Reading descriptors records (kind 2) back: the count and compressed length,
// then the track descriptions themselves.
//
// load_records() checks what the stream says before it allocates: more than
// 1,048,576 descriptions, a compression that does not state exactly 96 bytes
// per description, or a stored name length above 32 is "Recording corrupt"
// (a stated length above that size: "Supplied buffer too small"). The body is
// always decompressed, also for a count of 0, which must decompress to
// nothing. The decompressed descriptions pass through memory sized for this
// record alone.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_source.hpp"
#include "stream/format/descriptor.hpp"
#include "stream/format/descriptors_record.hpp"

namespace tamsil {

struct DescriptorsEntry {
  DescriptorsHeader header;
  uint64_t records_offset = 0;  // right after the header

  // The compressed bytes that follow the header.
  uint64_t stored_length() const { return header.compressed_length; }

  Result<std::vector<DescriptorRecord>> load_records(ByteSource& source,
                                                     BufferPool<uint8_t>& pool) const;
};

// Reads the 8 header bytes at the source's position ("I/O error" with the
// cause when it cannot).
Result<DescriptorsEntry> read_descriptors_header(ByteSource& source);

}  // namespace tamsil
