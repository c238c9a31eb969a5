/*
 * Builds the index in stream order and answers lookups from it. Array records go to one list per
 * track, reached through a handle table; blocks, payloads and descriptors are appended to vectors.
 * A payload lookup finds the first position of its key and reaches later ones through
 * repeated_payloads_, so both depend on push_payload. Range queries bisect the blocks by max time,
 * then let the flag kept by push_block decide how the end is found.
 */
#include "stream/replay/inventory.hpp"

#include <algorithm>

namespace tamsil {

void Inventory::widen_first(int64_t time) { first_time_ = std::min(first_time_, time); }

void Inventory::widen_last(int64_t time) { last_time_ = std::max(last_time_, time); }

int64_t Inventory::duration() const { return span_duration(first_time_, last_time_); }

void Inventory::push_chunk(const ChunkEntry& entry) {
  if (const uint32_t* list = chunk_list_of_.find(entry.header.handle)) {
    chunk_lists_[*list].push_back(entry);
    return;
  }
  std::vector<ChunkEntry>& list = chunk_lists_.emplace_back();
  try {
    chunk_list_of_.try_emplace(entry.header.handle,
                               static_cast<uint32_t>(chunk_lists_.size() - 1));
  } catch (...) {
    // No handle leads to the new list if the table insertion threw, so it is taken back and the
    // next list gets the same position.
    chunk_lists_.pop_back();
    throw;
  }
  list.push_back(entry);
}

const std::vector<ChunkEntry>* Inventory::chunks_of(const TrackHandle& handle) const {
  const uint32_t* list = chunk_list_of_.find(handle);
  return list == nullptr ? nullptr : &chunk_lists_[*list];
}

void Inventory::push_block(const BlockEntry& entry) {
  if (!blocks_.empty()) {
    const BlockHeader& last = blocks_.back().header;
    // Comparing with the last block alone is enough: while the flag holds, that block has the
    // largest times so far. Once false, the flag stays false.
    if (entry.header.min_time < last.min_time || entry.header.max_time < last.max_time) {
      block_times_ascend_ = false;
    }
  }
  blocks_.push_back(entry);
}

namespace {

PayloadKey key_of(const PayloadEntry& entry) {
  return PayloadKey{entry.header.handle, entry.header.time, entry.header.index};
}

}  // namespace

void Inventory::push_payload(const PayloadEntry& entry) {
  payloads_.push_back(entry);
  const size_t position = payloads_.size() - 1;
  // The entry is appended first so that the callback can read the key at any position, this one
  // included.
  const size_t first = payload_index_.find_or_insert(
      key_of(entry), position, [&](size_t at) { return key_of(payloads_[at]); });
  // With equal keys at positions 3 and 7, the second push gets first = 3 and stores
  // repeated_payloads_[3] = {7}.
  if (first != position) repeated_payloads_[first].push_back(position);
}

const PayloadEntry* Inventory::find_payload(const TrackHandle& handle, int64_t time, uint8_t index,
                                            uint32_t occurrence) const {
  const std::optional<size_t> first = payload_index_.find(
      PayloadKey{handle, time, index}, [&](size_t at) { return key_of(payloads_[at]); });
  if (!first) return nullptr;
  if (occurrence == 0) return &payloads_[*first];
  const auto repeated = repeated_payloads_.find(*first);
  // The list leaves out the first payload, so an occurrence equal to its size is still valid: with
  // {7, 9}, occurrence 2 reads element 1, position 9.
  if (repeated == repeated_payloads_.end() || occurrence > repeated->second.size()) return nullptr;
  return &payloads_[repeated->second[occurrence - 1]];
}

uint32_t Inventory::payload_count(const TrackHandle& handle, int64_t time, uint8_t index) const {
  const std::optional<size_t> first = payload_index_.find(
      PayloadKey{handle, time, index}, [&](size_t at) { return key_of(payloads_[at]); });
  if (!first) return 0;
  const auto repeated = repeated_payloads_.find(*first);
  const size_t later = repeated == repeated_payloads_.end() ? 0 : repeated->second.size();
  // Saturates, since a plain cast could wrap to a small count.
  return static_cast<uint32_t>(std::min<size_t>(1 + later, UINT32_MAX));
}

void Inventory::append_descriptors(std::span<const DescriptorRecord> records) {
  descriptors_.insert(descriptors_.end(), records.begin(), records.end());
}

BlockSearch blocks_lower_bound(std::span<const BlockEntry> blocks, int64_t time) {
  // Invariant: every block before `low` ends before `time` (when the max
  // times ascend); the window [low, high) shrinks by at least one each step.
  size_t low = 0;
  size_t high = blocks.size();
  // For max times 10, 20, 20, 30 and time 20, high goes 4, 2, 1, then low becomes 1: the first of
  // the equal blocks.
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (blocks[middle].header.max_time >= time) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return BlockSearch{low < blocks.size() && blocks[low].header.max_time >= time, low};
}

std::span<const BlockEntry> inventory_range(const Inventory& inventory, TimeRange range) {
  const std::span<const BlockEntry> blocks = inventory.blocks();
  const BlockSearch first = blocks_lower_bound(blocks, range.start);
  if (!first.found || first.index >= blocks.size()) return {};
  size_t end = first.index;
  // partition_point needs ascending min times. Blocks 0-10, 10-20, 30-40 with range 12-25 give
  // first 1, end 2: one block.
  if (inventory.block_times_ascend()) {
    end = static_cast<size_t>(
        std::partition_point(blocks.begin() + static_cast<std::ptrdiff_t>(first.index),
                             blocks.end(),
                             [&](const BlockEntry& b) { return b.header.min_time <= range.end; }) -
        blocks.begin());
  } else {
    while (end < blocks.size() && blocks[end].header.min_time <= range.end) ++end;
  }
  return blocks.subspan(first.index, end - first.index);
}

}  // namespace tamsil
