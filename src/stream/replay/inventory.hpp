// Inventory: the index a single replay builds while it reads a recording.
//
// It holds one entry per array record (by track), per compressed block (with
// the tracks each block holds, once the reading pass has seen them) and per
// payload record, every track description, the recording's time span, the two
// stream header words and the read state. Entries appear in stream order and
// are never removed, reordered or sorted. The queries answer from here and
// load only the arrays or payload bytes the stored offsets point to.
// Payloads are also indexed by (handle, time, index) as they are appended,
// so that a payload lookup costs one probe of a flat table, not a walk of the
// list. Several payloads may share a key (samples stored at equal times):
// each is found by its occurrence, its place among them in stream order, so
// that the n-th sample of a track at one time reads the n-th payload stored
// for it there.
//
// The read state names the start of the record header of the last record that
// was completely consumed; before the first one, nothing is consumed.
//
// The time span starts at first = the largest i64 and last = 0 (so that last
// never falls below 0) and is widened by every timed record; the duration
// saturates at the largest i64 (a span from the smallest i64 to the largest),
// and the empty span reports -9,223,372,036,854,775,807 without overflow.
//
// blocks_lower_bound and inventory_range assume that the blocks' min and max
// times do not decrease along the list (as when a writer's time stamps ascend);
// on any other order they still end and stay within the list, with an
// arbitrary contiguous selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/first_index.hpp"
#include "stream/format/descriptor.hpp"
#include "stream/replay/block_entry.hpp"
#include "stream/replay/block_layouts.hpp"
#include "stream/replay/chunk_entry.hpp"
#include "stream/replay/handle_table.hpp"
#include "stream/replay/payload_entry.hpp"
#include "stream/time_range.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {

struct ReadState {
  bool consumed = false;  // whether any record has been consumed
  uint64_t offset = 0;    // the last consumed record's header, when consumed
};

// What a payload query names: the payload's track, time and index.
struct PayloadKey {
  TrackHandle handle{};
  int64_t time = 0;
  uint8_t index = 0;

  bool operator==(const PayloadKey& other) const {
    return handle == other.handle && time == other.time && index == other.index;
  }
};

// xxHash64 of the handle's u64 form and the time, then of that and the index.
struct PayloadKeyHash {
  uint64_t operator()(const PayloadKey& key) const {
    return xxhash64_of(xxhash64_of(handle_to_u64(key.handle), static_cast<uint64_t>(key.time)),
                       key.index);
  }
};

class Inventory {
 public:
  static constexpr int64_t kInitialFirstTime = std::numeric_limits<int64_t>::max();
  static constexpr int64_t kInitialLastTime = 0;

  ReadState state() const { return state_; }
  // Marks the record whose header starts at `offset` as the last consumed.
  void set_state(uint64_t offset) { state_ = ReadState{true, offset}; }

  std::optional<uint64_t> stream_word() const { return stream_word_; }
  std::optional<uint64_t> application_word() const { return application_word_; }
  void set_stream_word(uint64_t word) { stream_word_ = word; }
  void set_application_word(uint64_t word) { application_word_ = word; }

  void widen_first(int64_t time);
  void widen_last(int64_t time);
  int64_t first_time() const { return first_time_; }
  int64_t last_time() const { return last_time_; }
  // last - first, saturated (span_duration).
  int64_t duration() const;
  TimeSpan span() const { return TimeSpan{duration(), first_time_, last_time_}; }

  void push_chunk(const ChunkEntry& entry);
  // The array records of `handle` in stream order; null when it has none.
  // The list stays where it is while records are pushed.
  const std::vector<ChunkEntry>* chunks_of(const TrackHandle& handle) const;

  void push_block(const BlockEntry& entry);
  std::span<const BlockEntry> blocks() const { return blocks_; }
  // Whether neither the min nor the max times of the blocks ever decrease
  // along the list.
  bool block_times_ascend() const { return block_times_ascend_; }
  // The runs of block `block` (an index into blocks()), noted once the
  // reading pass has cut it into items (block_layouts.hpp).
  void note_block_runs(size_t block, std::span<const BlockRun> runs) {
    block_layouts_.note(block, runs);
  }
  const BlockLayouts& block_layouts() const { return block_layouts_; }
  // Brings the layouts' per-track lists of blocks up to date with blocks().
  void index_blocks() { block_layouts_.index(blocks_.size()); }

  // Appends the entry and indexes it under (handle, time, index), as the
  // next occurrence of that key.
  void push_payload(const PayloadEntry& entry);
  std::span<const PayloadEntry> payloads() const { return payloads_; }
  // The payload with that handle, time and index that comes `occurrence`
  // others of that key later in stream order (0: the first); null when there
  // is none. One hash lookup, and one more for a key stored more than once.
  const PayloadEntry* find_payload(const TrackHandle& handle, int64_t time, uint8_t index,
                                   uint32_t occurrence) const;
  // How many payloads have that handle, time and index.
  uint32_t payload_count(const TrackHandle& handle, int64_t time, uint8_t index) const;
  // Asks for the memory a find_payload of that key starts with.
  void prefetch_payload(const TrackHandle& handle, int64_t time, uint8_t index) const {
    payload_index_.prefetch(PayloadKey{handle, time, index});
  }

  // Appends the descriptions of one descriptors record; views into earlier
  // descriptions may move.
  void append_descriptors(std::span<const DescriptorRecord> records);
  std::span<const DescriptorRecord> descriptors() const { return descriptors_; }

 private:
  ReadState state_;
  // Handle -> position of its list in chunk_lists_, the lists in the order
  // their tracks first appeared: a run of tracks that each hold an array
  // record or two reads both tables in sequence instead of allocating and
  // probing a map node per track. The deque keeps every list in place.
  HandleTable<uint32_t> chunk_list_of_;
  std::deque<std::vector<ChunkEntry>> chunk_lists_;
  std::vector<BlockEntry> blocks_;
  bool block_times_ascend_ = true;
  BlockLayouts block_layouts_;
  std::vector<DescriptorRecord> descriptors_;
  std::vector<PayloadEntry> payloads_;
  // (handle, time, index) -> position of the first payload with that key.
  FirstIndex<PayloadKey, PayloadKeyHash> payload_index_;
  // Position of a key's first payload -> the positions of its later ones,
  // for the keys stored more than once only.
  std::unordered_map<size_t, std::vector<size_t>> repeated_payloads_;
  int64_t first_time_ = kInitialFirstTime;
  int64_t last_time_ = kInitialLastTime;
  std::optional<uint64_t> stream_word_;
  std::optional<uint64_t> application_word_;
};

struct BlockSearch {
  bool found = false;
  size_t index = 0;
};

// The lowest index whose block's max time is at least `time`, by bisection;
// among equal max times the first. Not found when every block ends before
// `time` or the list is empty.
BlockSearch blocks_lower_bound(std::span<const BlockEntry> blocks, int64_t time);

// The blocks that overlap `range`: from the first that ends at or after its
// start, up to the last of the following ones that begin at or before its end
// (the walk stops at the first block that begins after the end; it is a
// bisection while the blocks' times ascend).
std::span<const BlockEntry> inventory_range(const Inventory& inventory, TimeRange range);

}  // namespace tamsil
