/*
 * Reads a block's header and arrays back and hands its samples on by track. read_block_header()
 * works out where the three arrays lie, so each can be loaded on its own. Decoded keys are cut
 * into runs, and hand_runs() checks all of them against the times and data before the handler sees
 * any. The caller's next_run is passed by reference down to the handler, which lets an interrupted
 * walk resume.
 */
#include "stream/replay/block_entry.hpp"

#include "stream/format/compressed_array.hpp"
#include "stream/io_context.hpp"
#include "stream/messages.hpp"

namespace tamsil {

uint64_t BlockEntry::stored_length() const {
  // Widening the first operand makes the whole sum 64-bit, so 32-bit lengths cannot wrap.
  return uint64_t{header.compressed_keys_length} + header.compressed_times_length +
         header.compressed_data_length;
}

Result<std::vector<TrackHandle>> BlockEntry::load_keys(ByteSource& source,
                                                       BufferPool<uint8_t>& pool) const {
  const std::vector<uint64_t> words = TAMSIL_TRY(
      load_compressed_u64s(source, pool, keys_offset, header.compressed_keys_length, header.count));
  std::vector<TrackHandle> keys(words.size());
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = handle_from_u64(words[i]);
  return keys;
}

Result<std::vector<int64_t>> BlockEntry::load_times(ByteSource& source,
                                                    BufferPool<uint8_t>& pool) const {
  return load_compressed_i64s(source, pool, times_offset, header.compressed_times_length,
                              header.count);
}

Result<std::vector<uint8_t>> BlockEntry::load_data(ByteSource& source,
                                                   BufferPool<uint8_t>& pool) const {
  return load_compressed_array(source, pool, data_offset, header.compressed_data_length,
                               header.data_length);
}

Status BlockEntry::read_times(ByteSource& source, ReadScratch& scratch) const {
  // Times and data share scratch.stored for their compressed bytes, so these do not outlast the
  // next read.
  return read_array_into(source, times_offset, header.compressed_times_length, header.count,
                         scratch.stored, scratch.times);
}

Status BlockEntry::read_data(ByteSource& source, ReadScratch& scratch) const {
  return read_array_into(source, data_offset, header.compressed_data_length, header.data_length,
                         scratch.stored, scratch.data);
}

Result<BlockEntry> read_block_header(ByteSource& source) {
  uint8_t bytes[BlockHeader::kSize];
  TAMSIL_TRY(with_io_context(source.read_exact(bytes, sizeof bytes)));
  BlockEntry entry;
  entry.header = BlockHeader::decode(bytes);
  // With a 36-byte header read from offset 100, the keys start at 136; 40 stored bytes of keys and
  // 24 of times then put the times at 176 and the data at 200.
  entry.keys_offset = source.position();
  entry.times_offset = entry.keys_offset + entry.header.compressed_keys_length;
  entry.data_offset = entry.times_offset + entry.header.compressed_times_length;
  return entry;
}

Status group_by_track(std::span<const TrackHandle> keys, std::span<const int64_t> times,
                      std::span<const uint8_t> data, ItemHandler& handler, size_t& next_run,
                      std::vector<BlockRun>& runs) {
  // Needed before the cut, because hand_runs() refuses too few times but accepts surplus ones.
  if (keys.size() != times.size()) return Error::message(std::string(kRecordingCorrupt));
  block_runs(keys, runs);
  return hand_runs(runs, times, data, handler, next_run);
}

Status hand_runs(std::span<const BlockRun> runs, std::span<const int64_t> times,
                 std::span<const uint8_t> data, ItemHandler& handler, size_t& next_run) {
  // Every run must fit before any is handed on.
  uint64_t needed = 0;
  uint64_t samples = 0;
  for (const BlockRun& run : runs) {
    // Three samples of 4 bytes and two of 8 need 12 + 16 = 28 bytes and 5 times, so 27 bytes of
    // data are refused.
    needed += uint64_t{run.handle.size_of} * run.count;
    samples += run.count;
    if (needed > data.size() || samples > times.size()) {
      return Error::message(std::string(kRecordingCorrupt));
    }
  }
  // With no run left, as for an empty block or a walk already finished, the handler is not called.
  if (next_run >= runs.size()) return ok_status();
  return handler.handle_runs(BlockRunsItem{runs, times, data}, next_run);
}

Status group_by_track(std::span<const TrackHandle> keys, std::span<const int64_t> times,
                      std::span<const uint8_t> data, ItemHandler& handler, size_t& next_run) {
  // Allocated anew on each call; the overload that takes `runs` lets a caller reuse the storage.
  std::vector<BlockRun> runs;
  return group_by_track(keys, times, data, handler, next_run, runs);
}

}  // namespace tamsil
