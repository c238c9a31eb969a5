/*
 * Turns an array record's header into the stream offsets of its two compressed arrays and reads
 * those arrays back. read_array_header comes first, since every load takes its offsets and lengths
 * from the entry it fills. The loads then return fresh vectors, fill the scratch's arrays or
 * decompress straight into a caller's room.
 */
#include "stream/replay/chunk_entry.hpp"

#include "stream/format/compressed_array.hpp"
#include "stream/io_context.hpp"

namespace tamsil {

uint64_t ChunkEntry::stored_length() const {
  return uint64_t{header.compressed_times_length} + header.compressed_data_length;
}

// The product needs 64 bits: 3,000,000 samples of 2,000 bytes come to 6,000,000,000, more than 32
// bits hold.
uint64_t ChunkEntry::data_length() const { return uint64_t{header.count} * header.handle.size_of; }

Result<std::vector<int64_t>> ChunkEntry::load_times(ByteSource& source,
                                                    BufferPool<uint8_t>& pool) const {
  return load_compressed_i64s(source, pool, times_offset, header.compressed_times_length,
                              header.count);
}

Result<std::vector<uint8_t>> ChunkEntry::load_data(ByteSource& source,
                                                   BufferPool<uint8_t>& pool) const {
  return load_compressed_array(source, pool, data_offset, header.compressed_data_length,
                               data_length());
}

Status ChunkEntry::read_times(ByteSource& source, ReadScratch& scratch) const {
  return read_array_into(source, times_offset, header.compressed_times_length, header.count,
                         scratch.stored, scratch.times);
}

Status ChunkEntry::read_data(ByteSource& source, ReadScratch& scratch) const {
  return read_array_into(source, data_offset, header.compressed_data_length, data_length(),
                         scratch.stored, scratch.data);
}

Status ChunkEntry::read_into(ByteSource& source, ReadScratch& scratch, SampleRoom& room) const {
  const size_t count = header.count;
  TAMSIL_TRY(read_stored_array(source, times_offset, header.compressed_times_length,
                               uint64_t{header.count} * sizeof(int64_t), scratch.stored));
  TAMSIL_TRY(
      decompress_stored(scratch.stored.span(),
                        {reinterpret_cast<uint8_t*>(room.times(count)), count * sizeof(int64_t)}));
  // scratch.stored serves both arrays in turn, so the times have to be decompressed before this
  // read replaces their stored bytes.
  TAMSIL_TRY(read_stored_array(source, data_offset, header.compressed_data_length, data_length(),
                               scratch.stored));
  TAMSIL_TRY(decompress_stored(scratch.stored.span(),
                               {room.data(count), static_cast<size_t>(data_length())}));
  // A failure above returns before this, so a record of which only the times decompressed is not
  // placed.
  room.placed(count);
  return ok_status();
}

Result<ChunkEntry> read_array_header(ByteSource& source) {
  uint8_t bytes[ArrayHeader::kSize];
  TAMSIL_TRY(with_io_context(source.read_exact(bytes, sizeof bytes)));
  ChunkEntry entry;
  entry.header = ArrayHeader::decode(bytes);
  entry.times_offset = source.position();
  // With the header at offset 100, the times start at 136, and 50 compressed bytes of them put the
  // data at 186.
  entry.data_offset = entry.times_offset + entry.header.compressed_times_length;
  return entry;
}

}  // namespace tamsil
