/*
 * Reads the header of a descriptors record, then decompresses its body and decodes it into
 * DescriptorRecords in stored order.
 */
#include "stream/replay/descriptors_entry.hpp"

#include "stream/format/compressed_array.hpp"
#include "stream/format/record_limits.hpp"
#include "stream/io_context.hpp"
#include "stream/messages.hpp"

namespace tamsil {

Result<std::vector<DescriptorRecord>> DescriptorsEntry::load_records(
    ByteSource& source, BufferPool<uint8_t>& pool) const {
  // The count sizes both the expected length and the reserve below, so it is bounded first; at the
  // limit that length is 1,048,576 * 96 = 100,663,296 bytes.
  if (header.count > kMaxDescriptorsRead) return Error::message(std::string(kRecordingCorrupt));
  const std::vector<uint8_t> bytes =
      TAMSIL_TRY(load_compressed_array(source, pool, records_offset, header.compressed_length,
                                       uint64_t{header.count} * DescriptorRecord::kSize));
  std::vector<DescriptorRecord> records;
  records.reserve(header.count);
  for (size_t i = 0; i < header.count; ++i) {
    // One description that fails to decode fails the whole load, and those decoded before it are
    // dropped.
    records.push_back(
        TAMSIL_TRY(DescriptorRecord::decode(bytes.data() + i * DescriptorRecord::kSize)));
  }
  return records;
}

Result<DescriptorsEntry> read_descriptors_header(ByteSource& source) {
  uint8_t bytes[DescriptorsHeader::kSize];
  TAMSIL_TRY(with_io_context(source.read_exact(bytes, sizeof bytes)));
  return DescriptorsEntry{DescriptorsHeader::decode(bytes), source.position()};
}

}  // namespace tamsil
