// The queries of SingleReplay: they answer from the Inventory and load only
// the arrays and payload bytes its entries point to.
#include <algorithm>
#include <cstring>

#include "stream/messages.hpp"
#include "stream/single_replay.hpp"

namespace tamsil {

namespace {

// The tracks a count or a copy asks for, for the per-sample test of blocks.
class HandleSet {
 public:
  // Sorts the handles as 64-bit words once, so that contains() can bisect for each sample of a
  // block instead of scanning the request.
  explicit HandleSet(std::span<const TrackHandle> handles) {
    words_.reserve(handles.size());
    for (const TrackHandle& handle : handles) words_.push_back(handle_to_u64(handle));
    std::sort(words_.begin(), words_.end());
  }
  bool contains(const TrackHandle& handle) const {
    return std::binary_search(words_.begin(), words_.end(), handle_to_u64(handle));
  }

 private:
  std::vector<uint64_t> words_;
};

// Both ends are inclusive: a chunk with times 10 to 20 overlaps a range from 20 to 30, as 20 >= 20
// and 10 <= 30.
bool overlaps(const ArrayHeader& header, TimeRange range) {
  return header.last_time >= range.start && header.first_time <= range.end;
}

// Lets a count take the chunk's header count as it stands. This relies on the header's first and
// last times bounding every time in the chunk.
bool lies_within(const ArrayHeader& header, TimeRange range) {
  return range.start <= header.first_time && header.last_time <= range.end;
}

}  // namespace

// An absent filter matches every record, and so does a user of 0. Matches are appended in
// inventory order; what `out` already held stays.
void SingleReplay::find_descriptors(std::optional<std::string_view> cls,
                                    std::optional<std::string_view> prop,
                                    std::optional<uint64_t> entity_id, uint64_t user,
                                    std::vector<TrackHandle>& out) const {
  for (const DescriptorRecord& record : inventory_.descriptors()) {
    if (cls && record.class_name() != *cls) continue;
    if (prop && record.prop_name() != *prop) continue;
    if (entity_id && record.entity_id != *entity_id) continue;
    if (user != 0 && record.user != user) continue;
    out.push_back(record.handle);
  }
}

std::vector<TrackHandle> SingleReplay::descriptor_handles() const {
  const std::span<const DescriptorRecord> records = inventory_.descriptors();
  std::vector<TrackHandle> handles;
  handles.reserve(records.size());
  for (const DescriptorRecord& record : records) handles.push_back(record.handle);
  return handles;
}

// Scans the descriptors in order and answers from the first one with this handle.
std::optional<DescriptorInfo> SingleReplay::descriptor_info(TrackHandle handle) const {
  for (const DescriptorRecord& record : inventory_.descriptors()) {
    if (record.handle == handle) {
      return DescriptorInfo{record.class_name(), record.prop_name(), record.entity_id, record.user};
    }
  }
  return std::nullopt;
}

// Adds up two kinds of storage: chunks, looked up per handle, and blocks, whose samples each carry
// their own handle. For a range of 10 to 30, a chunk spanning 12 to 20 adds its header count
// without a load, while one spanning 25 to 40 has its times loaded and tested.
Result<uint32_t> SingleReplay::count_in_range(std::span<const TrackHandle> handles,
                                              TimeRange range) {
  uint32_t count = 0;  // wraps, like the u32 it is reported as
  for (const TrackHandle& handle : handles) {
    const std::vector<ChunkEntry>* chunks = inventory_.chunks_of(handle);
    if (chunks == nullptr) continue;
    for (const ChunkEntry& chunk : *chunks) {
      if (!overlaps(chunk.header, range)) continue;
      if (lies_within(chunk.header, range)) {
        count += chunk.header.count;
        continue;
      }
      const std::vector<int64_t> times = TAMSIL_TRY(chunk.load_times(*source_, byte_pool_));
      for (int64_t time : times) count += range.contains(time) ? 1 : 0;
    }
  }
  const std::span<const BlockEntry> blocks = inventory_range(inventory_, range);
  // Returning here spares the sorting of the handles when there is no block to test.
  if (handles.empty() || blocks.empty()) return count;
  const HandleSet wanted(handles);
  for (const BlockEntry& block : blocks) {
    const std::vector<TrackHandle> keys = TAMSIL_TRY(block.load_keys(*source_, byte_pool_));
    const std::vector<int64_t> times = TAMSIL_TRY(block.load_times(*source_, byte_pool_));
    for (size_t i = 0; i < keys.size(); ++i) {
      // A block can hold samples of other tracks and times outside the range, so each sample must
      // pass both tests.
      count += wanted.contains(keys[i]) && range.contains(times[i]) ? 1 : 0;
    }
  }
  return count;
}

// Returns a chunk's times and data from the cache, loading them on a miss. The pointer refers to
// an element the cache owns, so query_range() finishes with it before asking for the next chunk.
Result<const DecodedChunk*> SingleReplay::decoded_chunk(const ChunkEntry& entry) {
  // One track can have several chunks, so the handle alone would not tell them apart; the offset
  // of the times does.
  const ChunkKey key{entry.header.handle, entry.times_offset};
  if (const DecodedChunk* held = chunk_lru_.find(key)) return held;
  DecodedChunk decoded;
  decoded.times = TAMSIL_TRY(entry.load_times(*source_, byte_pool_));
  decoded.data = TAMSIL_TRY(entry.load_data(*source_, byte_pool_));
  // Inserted only after both loads succeed, so a failed load leaves no half-filled entry behind.
  return &chunk_lru_.insert(key, std::move(decoded));
}

// Writes the samples from chunks first, handle by handle in the order given, then those from
// blocks, so the output as a whole is not sorted by time. It stops when the outputs are full and
// returns the number written; a result equal to the capacity does not tell whether more samples
// matched. An error can come after some outputs have been written.
Result<uint64_t> SingleReplay::query_range(std::span<const TrackHandle> handles, TimeRange range,
                                           std::span<TrackHandle> out_handles,
                                           std::span<int64_t> out_times,
                                           std::span<uint8_t> out_bytes) {
  if (handles.empty()) return uint64_t{0};
  TAMSIL_TRY(check_range_outputs(handles, out_handles, out_times, out_bytes));
  // The first handle sets the element size for the whole query, which is why the empty request has
  // to return earlier.
  const size_t size_of = handles.front().size_of;
  const size_t capacity = out_times.size();
  size_t written = 0;
  // Every copy is checked against the decoded source here; the outputs hold
  // `capacity` elements of `size_of` bytes.
  const auto put = [&](const TrackHandle& handle, int64_t time, const uint8_t* element) {
    out_handles[written] = handle;
    out_times[written] = time;
    // Elements are packed without gaps: at a size_of of 12, the third sample starts at byte 24.
    // The callers test `written` against `capacity` before each call.
    std::memcpy(out_bytes.data() + written * size_of, element, size_of);
    ++written;
  };

  for (const TrackHandle& handle : handles) {
    const std::vector<ChunkEntry>* chunks = inventory_.chunks_of(handle);
    if (chunks == nullptr) continue;
    for (const ChunkEntry& chunk : *chunks) {
      if (!overlaps(chunk.header, range)) continue;
      // Tested before decoding, so that full outputs cost no further load.
      if (written == capacity) return uint64_t{written};
      const DecodedChunk* decoded = TAMSIL_TRY(decoded_chunk(chunk));
      for (size_t i = 0; i < decoded->times.size(); ++i) {
        if (!range.contains(decoded->times[i])) continue;
        if (written == capacity) return uint64_t{written};
        // Holds unless a handle of another element size was passed.
        TAMSIL_CHECK(uint64_t{i} * size_of + size_of <= decoded->data.size(),
                     "query_range over tracks of different element sizes");
        put(chunk.header.handle, decoded->times[i], decoded->data.data() + i * size_of);
      }
    }
  }

  const HandleSet wanted(handles);
  for (const BlockEntry& block : inventory_range(inventory_, range)) {
    if (written == capacity) return uint64_t{written};
    const std::vector<TrackHandle> keys = TAMSIL_TRY(block.load_keys(*source_, byte_pool_));
    const std::vector<int64_t> times = TAMSIL_TRY(block.load_times(*source_, byte_pool_));
    const std::vector<uint8_t> data = TAMSIL_TRY(block.load_data(*source_, byte_pool_));
    uint64_t offset = 0;  // of the current sample's bytes; never beyond data.size()
    for (size_t i = 0; i < keys.size(); ++i) {
      const uint64_t own = keys[i].size_of;
      // Comparing with the bytes left, rather than adding `own` to the offset, cannot overflow,
      // since the offset never passes data.size().
      if (own > data.size() - offset) return Error::message(std::string(kRecordingCorrupt));
      if (wanted.contains(keys[i]) && range.contains(times[i])) {
        if (written == capacity) return uint64_t{written};
        // The test above covers the sample's own size, but put() copies size_of bytes, so that
        // length needs a check too.
        TAMSIL_CHECK(size_of <= data.size() - offset,
                     "query_range over tracks of different element sizes");
        put(keys[i], times[i], data.data() + offset);
      }
      // Samples of different tracks can differ in size, so the offset moves past unwanted ones as
      // well: after samples of 12 and 4 bytes, the third starts at 16.
      offset += own;
    }
  }
  return uint64_t{written};
}

namespace {

Error no_payload() { return Error::message("No payload header found for query."); }

}  // namespace

Result<uint64_t> SingleReplay::read_payload(TrackHandle handle, int64_t time, uint8_t index,
                                            std::span<uint8_t> destination) {
  // Finding the entry needs only the inventory, so a request for an unknown payload fails before
  // the source is read.
  const PayloadEntry* entry = inventory_.find_payload(handle, time, index);
  if (entry == nullptr) return no_payload();
  return read_payload_bytes(*source_, byte_pool_, *entry, destination);
}

Result<uint64_t> SingleReplay::payload_length(TrackHandle handle, int64_t time,
                                              uint8_t index) const {
  const PayloadEntry* entry = inventory_.find_payload(handle, time, index);
  if (entry == nullptr) return no_payload();
  // Taken from the entry's header, so learning the length loads no payload bytes.
  return uint64_t{entry->header.length};
}

}  // namespace tamsil
