// The queries of SingleReplay: they answer from the Inventory and load only
// the arrays and payload bytes its entries point to.
#include <algorithm>
#include <cstring>

#include "stream/messages.hpp"
#include "stream/replay/single_replay.hpp"

namespace tamsil {

namespace {

// The tracks a count or a copy asks for, each once, for the per-sample test
// of blocks.
class HandleSet {
 public:
  explicit HandleSet(std::span<const TrackHandle> handles) {
    words_.reserve(handles.size());
    for (const TrackHandle& handle : handles) words_.push_back(handle_to_u64(handle));
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
  }
  bool contains(const TrackHandle& handle) const {
    return std::binary_search(words_.begin(), words_.end(), handle_to_u64(handle));
  }
  size_t size() const { return words_.size(); }
  TrackHandle operator[](size_t i) const { return handle_from_u64(words_[i]); }

 private:
  std::vector<uint64_t> words_;
};

// Blocks [first, end) of the inventory.
struct BlockWindow {
  size_t first = 0;
  size_t end = 0;
};

// Among the blocks of `window` (those that meet `range`), the ones whose
// stated span lies within the range. While the blocks' times ascend these
// lie between the blocks that begin before the range and those that end
// after it; otherwise none is taken as such (an empty window at the end).
BlockWindow whole_blocks(const Inventory& inventory, BlockWindow window, TimeRange range) {
  if (!inventory.block_times_ascend()) return BlockWindow{window.end, window.end};
  const auto begin = inventory.blocks().begin();
  const auto first =
      std::partition_point(begin + static_cast<std::ptrdiff_t>(window.first),
                           begin + static_cast<std::ptrdiff_t>(window.end),
                           [&](const BlockEntry& b) { return b.header.min_time < range.start; });
  const auto end =
      std::partition_point(first, begin + static_cast<std::ptrdiff_t>(window.end),
                           [&](const BlockEntry& b) { return b.header.max_time <= range.end; });
  return BlockWindow{static_cast<size_t>(first - begin), static_cast<size_t>(end - begin)};
}

// The blocks a copy visits, in stream order: those of several lists merged,
// each block once.
class MergedBlocks {
 public:
  void add(BlockListCursor cursor) {
    if (!cursor.done()) cursors_.push_back(cursor);
  }
  bool done() const { return cursors_.empty(); }
  // The lowest block of the lists that are not done.
  size_t block() const {
    size_t lowest = cursors_.front().block();
    for (const BlockListCursor& cursor : cursors_) lowest = std::min(lowest, cursor.block());
    return lowest;
  }
  // Moves every list past block `block`.
  void advance(size_t block) {
    for (BlockListCursor& cursor : cursors_) {
      if (cursor.block() == block) cursor.advance();
    }
    std::erase_if(cursors_, [](const BlockListCursor& cursor) { return cursor.done(); });
  }

 private:
  std::vector<BlockListCursor> cursors_;
};

bool overlaps(const ArrayHeader& header, TimeRange range) {
  return header.last_time >= range.start && header.first_time <= range.end;
}

bool lies_within(const ArrayHeader& header, TimeRange range) {
  return range.start <= header.first_time && header.last_time <= range.end;
}

bool ascending(std::span<const int64_t> times) {
  return std::is_sorted(times.begin(), times.end());
}

// The samples of a decoded record to look at for `range`: while its times
// ascend, those inside it, found by halving; otherwise all of them.
SampleSpan candidates(const DecodedChunk& chunk, TimeRange range) {
  const std::vector<int64_t>& times = chunk.times;
  if (!chunk.times_ascend) return SampleSpan{0, times.size()};
  const auto first = std::lower_bound(times.begin(), times.end(), range.start);
  const auto end = std::upper_bound(first, times.end(), range.end);
  return SampleSpan{static_cast<size_t>(first - times.begin()),
                    static_cast<size_t>(end - times.begin())};
}

}  // namespace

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

std::optional<DescriptorInfo> SingleReplay::descriptor_info(TrackHandle handle) const {
  for (const DescriptorRecord& record : inventory_.descriptors()) {
    if (record.handle == handle) {
      return DescriptorInfo{record.class_name(), record.prop_name(), record.entity_id, record.user};
    }
  }
  return std::nullopt;
}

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
      const DecodedChunk* decoded = TAMSIL_TRY(decoded_chunk(chunk, false));
      const SampleSpan look = candidates(*decoded, range);
      for (size_t i = look.first; i < look.end; ++i) {
        count += range.contains(decoded->times[i]) ? 1 : 0;
      }
    }
  }
  const std::span<const BlockEntry> blocks = inventory_range(inventory_, range);
  if (handles.empty() || blocks.empty()) return count;
  inventory_.index_blocks();
  const BlockLayouts& layouts = inventory_.block_layouts();
  const size_t first = static_cast<size_t>(blocks.data() - inventory_.blocks().data());
  const BlockWindow window{first, first + blocks.size()};
  const HandleSet wanted(handles);
  for (BlockListCursor at = blocks_between(layouts.unlaid(), window.first, window.end); !at.done();
       at.advance()) {
    ++blocks_examined_;
    const DecodedChunk* decoded = TAMSIL_TRY(decoded_block(at.block(), BlockArrays::Keys));
    for (size_t i = 0; i < decoded->keys.size(); ++i) {
      count += wanted.contains(decoded->keys[i]) && range.contains(decoded->times[i]) ? 1 : 0;
    }
  }
  // Blocks with a layout: those within the range add up from the track's
  // list; only the ones at the ends, which the range cuts, are looked at.
  const BlockWindow whole = whole_blocks(inventory_, window, range);
  for (size_t h = 0; h < wanted.size(); ++h) {
    const TrackHandle handle = wanted[h];
    const BlockList* list = layouts.track_blocks().list_of(handle);
    if (list == nullptr) continue;
    const uint64_t whole_from = list->position_of(whole.first);
    const uint64_t whole_to = list->position_of(whole.end);
    count += static_cast<uint32_t>(list->samples_between(whole_from, whole_to));
    for (const BlockListCursor& cut :
         {BlockListCursor(*list, list->position_of(window.first), whole_from),
          BlockListCursor(*list, whole_to, list->position_of(window.end))}) {
      for (BlockListCursor at = cut; !at.done(); at.advance()) {
        count += TAMSIL_TRY(count_in_block(handle, at.block(), at.per_block(), range));
      }
    }
  }
  return count;
}

Result<uint32_t> SingleReplay::count_in_block(const TrackHandle& handle, size_t index,
                                              uint32_t held, TimeRange range) {
  ++blocks_examined_;
  const BlockHeader& header = inventory_.blocks()[index].header;
  if (range.start <= header.min_time && header.max_time <= range.end) {
    return held;  // every time lies within the stated span, so within the range
  }
  const DecodedChunk* decoded = TAMSIL_TRY(decoded_block(index, BlockArrays::Times));
  uint32_t count = 0;
  size_t i = 0;
  const std::span<const BlockRun> runs = *inventory_.block_layouts().runs_of(index);
  for (const BlockRun& run : runs) {
    if (run.handle == handle) {
      for (size_t j = i; j < i + run.count; ++j) count += range.contains(decoded->times[j]) ? 1 : 0;
    }
    i += run.count;
  }
  return count;
}

Result<const DecodedChunk*> SingleReplay::decoded_block(size_t index, BlockArrays arrays) {
  const BlockEntry& block = inventory_.blocks()[index];
  const ChunkKey key{TrackHandle{}, block.keys_offset};
  const bool keys = arrays == BlockArrays::Keys || arrays == BlockArrays::All;
  const bool times = arrays != BlockArrays::DataAlone;
  const bool data = arrays != BlockArrays::Keys && arrays != BlockArrays::Times;
  const DecodedChunk* held = chunk_lru_.find(key);
  if (held != nullptr && (held->has_keys || !keys) && (held->has_times || !times) &&
      (held->has_data || !data)) {
    return held;
  }
  // What is there already stays; the rest is read in the order keys, times,
  // data.
  DecodedChunk decoded = held != nullptr ? *held : DecodedChunk{};
  ++blocks_decoded_;
  if (keys && !decoded.has_keys) {
    decoded.keys = TAMSIL_TRY(block.load_keys(*source_, byte_pool_));
    decoded.has_keys = true;
  }
  if (times && !decoded.has_times) {
    decoded.times = TAMSIL_TRY(block.load_times(*source_, byte_pool_));
    decoded.has_times = true;
  }
  if (data && !decoded.has_data) {
    decoded.data = TAMSIL_TRY(block.load_data(*source_, byte_pool_));
    decoded.has_data = true;
  }
  return &chunk_lru_.insert(key, std::move(decoded));
}

Result<SingleReplay::TrackSamples> SingleReplay::sliced_block(const TrackHandle& handle,
                                                              const BlockList& list,
                                                              uint64_t position, uint32_t held,
                                                              SliceHint& hint) {
  const std::span<const BlockEntry> blocks = inventory_.blocks();
  const uint64_t group = position / kSliceBlocks;
  const size_t slot = static_cast<size_t>(position % kSliceBlocks);
  const auto key = [&] {
    return ChunkKey{handle, blocks[list.block_at(group * kSliceBlocks)].keys_offset};
  };
  const size_t size_of = handle.size_of;
  const auto samples_of = [&](const DecodedChunk& slice) {
    return slice_samples(slice, slot, held, size_of);
  };
  if (hint.slice == nullptr || hint.group != group) {
    hint = SliceHint{chunk_lru_.find(key()), group};
  }
  if (hint.slice != nullptr && hint.slice->block_first[slot] != kNotSliced) {
    return samples_of(*hint.slice);
  }

  // The block's arrays: from the ChunkLru when it holds the block whole, else
  // decoded into the query's scratch. A block of one instant needs no times.
  const size_t index = list.block_at(position);
  const std::span<const BlockRun> runs = *inventory_.block_layouts().runs_of(index);
  const BlockEntry& block = blocks[index];
  const bool one_instant = block.header.min_time == block.header.max_time;
  std::span<const int64_t> times;
  std::span<const uint8_t> data;
  const DecodedChunk* whole = chunk_lru_.find(ChunkKey{TrackHandle{}, block.keys_offset});
  if (whole != nullptr && whole->has_data && (one_instant || whole->has_times)) {
    times = whole->times;
    data = whole->data;
  } else {
    ++blocks_decoded_;
    if (!one_instant) {
      TAMSIL_TRY(block.read_times(*source_, query_scratch_));
      times = query_scratch_.times.span();
    }
    TAMSIL_TRY(block.read_data(*source_, query_scratch_));
    data = query_scratch_.data.span();
  }
  // The track's samples, taken before the slice is stored (which may drop
  // the whole block from the ChunkLru).
  std::vector<int64_t> own_times;
  std::vector<uint8_t> own_data;
  own_times.reserve(held);
  own_data.reserve(size_t{held} * size_of);
  uint64_t offset = 0;  // never beyond data.size()
  size_t i = 0;
  for (const BlockRun& run : runs) {
    const uint64_t bytes = uint64_t{run.handle.size_of} * run.count;
    if (bytes > data.size() - offset || (!one_instant && run.count > times.size() - i)) {
      return Error::message(std::string(kRecordingCorrupt));
    }
    if (run.handle == handle) {
      for (uint32_t j = 0; j < run.count; ++j) {
        own_times.push_back(one_instant ? block.header.min_time : times[i + j]);
      }
      own_data.insert(own_data.end(), data.begin() + offset, data.begin() + offset + bytes);
    }
    offset += bytes;
    i += run.count;
  }
  TAMSIL_CHECK(own_times.size() == held, "block layout whose runs disagree with its count");

  const ChunkKey slice_key = key();
  if (!chunk_lru_.contains(slice_key)) {
    DecodedChunk fresh;
    fresh.block_first.assign(kSliceBlocks, kNotSliced);
    chunk_lru_.insert(slice_key, std::move(fresh));
  }
  const DecodedChunk* slice = chunk_lru_.modify(slice_key, [&](DecodedChunk& grown) {
    grown.block_first[slot] = static_cast<uint32_t>(grown.times.size());
    grown.times.insert(grown.times.end(), own_times.begin(), own_times.end());
    grown.data.insert(grown.data.end(), own_data.begin(), own_data.end());
  });
  hint = SliceHint{slice, group};
  return samples_of(*slice);
}

Result<const DecodedChunk*> SingleReplay::decoded_chunk(const ChunkEntry& entry,
                                                        bool with_data) {
  const ChunkKey key{entry.header.handle, entry.times_offset};
  const DecodedChunk* held = chunk_lru_.find(key);
  if (held != nullptr && (held->has_data || !with_data)) return held;
  if (held != nullptr) {
    // Held with its times alone: the data joins them.
    std::vector<uint8_t> data = TAMSIL_TRY(entry.load_data(*source_, byte_pool_));
    return chunk_lru_.modify(key, [&](DecodedChunk& grown) {
      grown.data = std::move(data);
      grown.has_data = true;
    });
  }
  DecodedChunk decoded;
  ++chunk_times_decoded_;
  decoded.times = TAMSIL_TRY(entry.load_times(*source_, byte_pool_));
  decoded.has_times = true;
  decoded.times_ascend = ascending(decoded.times);
  if (with_data) {
    decoded.data = TAMSIL_TRY(entry.load_data(*source_, byte_pool_));
    decoded.has_data = true;
  }
  return &chunk_lru_.insert(key, std::move(decoded));
}

Result<uint64_t> SingleReplay::query_range(std::span<const TrackHandle> handles, TimeRange range,
                                           std::span<TrackHandle> out_handles,
                                           std::span<int64_t> out_times,
                                           std::span<uint8_t> out_bytes) {
  if (handles.empty()) return uint64_t{0};
  TAMSIL_TRY(check_range_outputs(handles, out_handles, out_times, out_bytes));
  const size_t size_of = handles.front().size_of;
  const size_t capacity = out_times.size();
  size_t written = 0;
  // Every copy is checked against the decoded source here; the outputs hold
  // `capacity` elements of `size_of` bytes.
  const auto put = [&](const TrackHandle& handle, int64_t time, const uint8_t* element) {
    out_handles[written] = handle;
    out_times[written] = time;
    std::memcpy(out_bytes.data() + written * size_of, element, size_of);
    ++written;
  };

  for (const TrackHandle& handle : handles) {
    const std::vector<ChunkEntry>* chunks = inventory_.chunks_of(handle);
    if (chunks == nullptr) continue;
    for (const ChunkEntry& chunk : *chunks) {
      if (!overlaps(chunk.header, range)) continue;
      if (written == capacity) return uint64_t{written};
      const DecodedChunk* decoded = TAMSIL_TRY(decoded_chunk(chunk, true));
      const SampleSpan look = candidates(*decoded, range);
      for (size_t i = look.first; i < look.end; ++i) {
        if (!range.contains(decoded->times[i])) continue;
        if (written == capacity) return uint64_t{written};
        // Holds unless a handle of another element size was passed.
        TAMSIL_CHECK(uint64_t{i} * size_of + size_of <= decoded->data.size(),
                     "query_range over tracks of different element sizes");
        put(chunk.header.handle, decoded->times[i], decoded->data.data() + i * size_of);
      }
    }
  }

  const std::span<const BlockEntry> blocks = inventory_range(inventory_, range);
  if (blocks.empty()) return uint64_t{written};
  inventory_.index_blocks();
  const BlockLayouts& layouts = inventory_.block_layouts();
  const size_t first = static_cast<size_t>(blocks.data() - inventory_.blocks().data());
  const size_t end = first + blocks.size();
  const HandleSet wanted(handles);
  // The blocks to visit: those without a layout, and those that hold an
  // asked track. A copy of one track walks its list beside them, for the
  // samples each block holds and the block's place in the list.
  const BlockList* only =
      handles.size() == 1 ? layouts.track_blocks().list_of(handles.front()) : nullptr;
  BlockListCursor track = only != nullptr ? blocks_between(*only, first, end) : BlockListCursor();
  MergedBlocks visits;
  visits.add(blocks_between(layouts.unlaid(), first, end));
  for (size_t h = 0; h < wanted.size() && handles.size() > 1; ++h) {
    if (const BlockList* list = layouts.track_blocks().list_of(wanted[h])) {
      visits.add(blocks_between(*list, first, end));
    }
  }
  SliceHint hint;
  for (;;) {
    const bool from_list = !track.done() && (visits.done() || track.block() < visits.block());
    if (!from_list && visits.done()) break;
    if (written == capacity) return uint64_t{written};
    const size_t index = from_list ? track.block() : visits.block();
    ++blocks_examined_;
    if (from_list) {
      const uint32_t held = track.per_block();
      if (uint64_t{held} * (size_of + sizeof(int64_t)) <= kSliceBlockBytes) {
        // Most often the slice the last block came from holds this one too.
        const uint64_t position = track.position();
        const size_t slot = static_cast<size_t>(position % kSliceBlocks);
        const TrackSamples samples =
            hint.slice != nullptr && hint.group == position / kSliceBlocks &&
                    hint.slice->block_first[slot] != kNotSliced
                ? slice_samples(*hint.slice, slot, held, size_of)
                : TAMSIL_TRY(sliced_block(handles.front(), *only, position, held, hint));
        track.advance();
        for (size_t j = 0; j < samples.times.size(); ++j) {
          if (!range.contains(samples.times[j])) continue;
          if (written == capacity) return uint64_t{written};
          put(handles.front(), samples.times[j], samples.data.data() + j * size_of);
        }
        continue;
      }
      track.advance();
    } else {
      visits.advance(index);
    }
    const std::optional<std::span<const BlockRun>> runs = layouts.runs_of(index);
    if (!runs) {
      const DecodedChunk* decoded = TAMSIL_TRY(decoded_block(index, BlockArrays::All));
      hint = SliceHint{};
      const std::vector<TrackHandle>& keys = decoded->keys;
      const std::vector<int64_t>& times = decoded->times;
      const std::vector<uint8_t>& data = decoded->data;
      uint64_t offset = 0;  // of the current sample's bytes; never beyond data.size()
      for (size_t i = 0; i < keys.size(); ++i) {
        const uint64_t element = keys[i].size_of;
        if (element > data.size() - offset) return Error::message(std::string(kRecordingCorrupt));
        if (wanted.contains(keys[i]) && range.contains(times[i])) {
          if (written == capacity) return uint64_t{written};
          TAMSIL_CHECK(size_of <= data.size() - offset,
                       "query_range over tracks of different element sizes");
          put(keys[i], times[i], data.data() + offset);
        }
        offset += element;
      }
      continue;
    }
    // The layout says where each run lies; the runs were found to fit the
    // block's data when it was read. A block whose stated span is one
    // instant (a live recording's frame) holds only samples of that time:
    // its times need no decoding.
    const BlockHeader& header = inventory_.blocks()[index].header;
    const bool one_instant = header.min_time == header.max_time;
    const DecodedChunk* decoded =
        TAMSIL_TRY(decoded_block(index, one_instant ? BlockArrays::DataAlone : BlockArrays::Data));
    hint = SliceHint{};
    const std::vector<uint8_t>& data = decoded->data;
    uint64_t offset = 0;
    size_t i = 0;
    for (const BlockRun& run : *runs) {
      const uint64_t element = run.handle.size_of;
      if (!wanted.contains(run.handle)) {
        offset += element * run.count;
        i += run.count;
        continue;
      }
      for (uint32_t j = 0; j < run.count; ++j, ++i, offset += element) {
        const int64_t time = one_instant ? header.min_time : decoded->times[i];
        if (!range.contains(time)) continue;
        if (written == capacity) return uint64_t{written};
        TAMSIL_CHECK(size_of <= data.size() - offset,
                     "query_range over tracks of different element sizes");
        put(run.handle, time, data.data() + offset);
      }
    }
  }
  return uint64_t{written};
}

namespace {

Error no_payload() { return Error::message("No payload header found for query."); }

}  // namespace

Result<uint64_t> SingleReplay::read_payload(TrackHandle handle, int64_t time, uint8_t index,
                                            uint32_t occurrence, std::span<uint8_t> destination) {
  const PayloadEntry* entry = inventory_.find_payload(handle, time, index, occurrence);
  if (entry == nullptr) return no_payload();
  return read_payload_bytes(*source_, byte_pool_, *entry, destination);
}

Result<uint64_t> SingleReplay::payload_length(TrackHandle handle, int64_t time, uint8_t index,
                                              uint32_t occurrence) const {
  const PayloadEntry* entry = inventory_.find_payload(handle, time, index, occurrence);
  if (entry == nullptr) return no_payload();
  return uint64_t{entry->header.length};
}

}  // namespace tamsil
