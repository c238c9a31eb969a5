#include "stream/transport/scene_state.hpp"

#include <algorithm>

#include "common/log.hpp"
#include "stream/endian.hpp"
#include "stream/format/array_record.hpp"
#include "stream/format/compressed_block.hpp"
#include "stream/format/compression.hpp"
#include "stream/format/payload_record.hpp"
#include "stream/format/record_header.hpp"

namespace tamsil {

namespace {

// Scratch that grew beyond this is freed after the record, so that the state
// holds no large buffer between cuts.
constexpr size_t kScratchKept = size_t{1} << 20;

// Decompresses `stored` into `out`, which then holds exactly `expected`
// bytes; false when the stored bytes do not hold that.
bool decompress_exactly(std::span<const uint8_t> stored, uint64_t expected,
                        std::vector<uint8_t>& out) {
  const Result<size_t> stated = stated_length(stored);
  if (!stated.ok() || *stated != expected || expected > max_decompressed_length(stored.size())) {
    return false;
  }
  out.resize(expected);
  const Result<size_t> length = decompress_into(stored, out);
  return length.ok() && *length == expected;
}

void release_if_large(std::vector<uint8_t>& scratch) {
  if (scratch.capacity() > kScratchKept) scratch = {};
}

// The most bytes the array record of one sample of `size_of` bytes takes.
uint64_t sample_record_bound(size_t size_of) {
  return RecordHeader::kSize + ArrayHeader::kSize + max_compressed_length(8) +
         max_compressed_length(size_of);
}

// The array record of one sample.
std::vector<uint8_t> one_sample_record(TrackHandle handle, int64_t time,
                                       std::span<const uint8_t> element) {
  std::vector<uint8_t> out(RecordHeader::kSize + ArrayHeader::kSize);
  ArrayHeader header;
  header.handle = handle;
  header.count = 1;
  header.first_time = time;
  header.last_time = time;
  uint8_t time_bytes[8];
  store_le(time_bytes, time);
  // Both inputs are far below the compression's limits.
  header.compressed_times_length =
      static_cast<uint32_t>(compress_append(std::span<const uint8_t>(time_bytes), out).value());
  header.compressed_data_length = static_cast<uint32_t>(compress_append(element, out).value());
  const auto fixed = header.encode();
  std::copy(fixed.begin(), fixed.end(), out.begin() + RecordHeader::kSize);
  const auto framing =
      RecordHeader{RecordKind::Array, static_cast<uint32_t>(out.size() - RecordHeader::kSize)}
          .encode();
  std::copy(framing.begin(), framing.end(), out.begin());
  return out;
}

}  // namespace

bool SceneState::absorb(std::span<const uint8_t> record) {
  if (bound_ == 0 || record.size() < RecordHeader::kSize) return false;
  const std::span<const uint8_t> body = record.subspan(RecordHeader::kSize);
  changed_ = false;
  switch (static_cast<RecordKind>(record[0])) {
    case RecordKind::Payload:
      take_payload(record);
      break;
    case RecordKind::Array:
      take_array(body);
      break;
    case RecordKind::CompressedBlock:
      take_block(body);
      break;
    default:
      break;
  }
  release_if_large(keys_);
  release_if_large(times_);
  release_if_large(data_);
  keep_within_bound();
  if (changed_) pieces_stale_ = true;
  return changed_;
}

SceneState::TrackState& SceneState::state_of(uint64_t handle) {
  const auto found = tracks_.find(handle);
  if (found != tracks_.end()) return *found->second;
  order_.emplace_back();
  TrackState& state = order_.back();
  state.handle = handle;
  state.self = std::prev(order_.end());
  tracks_.emplace(handle, state.self);
  return state;
}

void SceneState::touch(TrackState& state) {
  changed_ = true;
  order_.splice(order_.end(), order_, state.self);
}

bool SceneState::owned(const TrackState& state, const HeldPayload& payload) {
  return state.has_sample && payload.time == state.sample_time &&
         payload.occurrence + 1 == state.samples_at_time;
}

void SceneState::recount(TrackState& state) {
  size_ -= state.bytes;
  waiting_ -= state.waiting;
  state.bytes = state.has_sample ? sample_record_bound(state.element.size()) : 0;
  state.waiting = 0;
  for (const HeldPayload& payload : state.payloads) {
    (owned(state, payload) ? state.bytes : state.waiting) += payload.record.size();
  }
  size_ += state.bytes;
  waiting_ += state.waiting;
}

void SceneState::take_payload(std::span<const uint8_t> record) {
  if (record.size() < RecordHeader::kSize + PayloadHeader::kSize) return;
  const PayloadHeader header = PayloadHeader::decode(record.data() + RecordHeader::kSize);
  TrackState& state = state_of(handle_to_u64(header.handle));
  touch(state);
  // Times ascend, so the key is found near the end.
  auto count = std::find_if(state.counts.rbegin(), state.counts.rend(), [&](const PayloadCount& c) {
    return c.time == header.time && c.index == header.index;
  });
  if (count == state.counts.rend()) {
    state.counts.push_back(PayloadCount{header.time, header.index, 0});
    count = state.counts.rbegin();
  }
  HeldPayload& held = state.payloads.emplace_back(
      HeldPayload{{record.begin(), record.end()}, header.time, header.index, count->count++});
  const bool own = owned(state, held);
  (own ? state.bytes : state.waiting) += record.size();
  (own ? size_ : waiting_) += record.size();
}

void SceneState::take_array(std::span<const uint8_t> body) {
  if (body.size() < ArrayHeader::kSize) return;
  const ArrayHeader header = ArrayHeader::decode(body.data());
  const size_t size_of = header.handle.size_of;
  const uint64_t count = header.count;
  const uint64_t times_end = uint64_t{ArrayHeader::kSize} + header.compressed_times_length;
  if (count == 0 || size_of == 0 || times_end + header.compressed_data_length > body.size()) {
    return;
  }
  if (!decompress_exactly(body.subspan(ArrayHeader::kSize, header.compressed_times_length),
                          count * 8, times_) ||
      !decompress_exactly(body.subspan(times_end, header.compressed_data_length),
                          count * size_of, data_)) {
    return;
  }
  const int64_t last = load_le<int64_t>(times_.data() + 8 * (count - 1));
  uint32_t at_last = 0;
  for (uint64_t i = count; i-- > 0 && load_le<int64_t>(times_.data() + 8 * i) == last;) ++at_last;
  take_sample(state_of(handle_to_u64(header.handle)), last, at_last,
              std::span<const uint8_t>(data_).last(size_of));
}

void SceneState::take_block(std::span<const uint8_t> body) {
  if (body.size() < BlockHeader::kSize) return;
  const BlockHeader header = BlockHeader::decode(body.data());
  const uint64_t keys_end = uint64_t{BlockHeader::kSize} + header.compressed_keys_length;
  const uint64_t times_end = keys_end + header.compressed_times_length;
  if (header.count == 0 || times_end + header.compressed_data_length > body.size()) return;
  const uint64_t count = header.count;
  if (!decompress_exactly(body.subspan(BlockHeader::kSize, header.compressed_keys_length),
                          count * 8, keys_) ||
      !decompress_exactly(body.subspan(keys_end, header.compressed_times_length), count * 8,
                          times_) ||
      !decompress_exactly(body.subspan(times_end, header.compressed_data_length),
                          header.data_length, data_)) {
    return;
  }
  offsets_.resize(count);
  uint64_t offset = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t size_of = handle_from_u64(load_le<uint64_t>(keys_.data() + 8 * i)).size_of;
    if (size_of == 0 || offset + size_of > data_.size()) return;
    offsets_[i] = offset;
    offset += size_of;
  }
  // Each track's last sample, and how many of its samples share its time,
  // found from the back, then taken in block order.
  ++blocks_;
  latest_.clear();
  for (uint64_t i = count; i-- > 0;) {
    TrackState& state = state_of(load_le<uint64_t>(keys_.data() + 8 * i));
    const int64_t time = load_le<int64_t>(times_.data() + 8 * i);
    if (state.seen_block == blocks_) {
      if (time == state.block_time) ++state.block_count;
      continue;
    }
    state.seen_block = blocks_;
    state.block_time = time;
    state.block_count = 1;
    latest_.push_back(i);
  }
  for (auto at = latest_.rbegin(); at != latest_.rend(); ++at) {
    const uint64_t i = *at;
    const uint64_t key = load_le<uint64_t>(keys_.data() + 8 * i);
    TrackState& state = *tracks_.at(key);
    take_sample(state, state.block_time, state.block_count,
                std::span<const uint8_t>(data_).subspan(offsets_[i], handle_from_u64(key).size_of));
  }
}

void SceneState::take_sample(TrackState& state, int64_t time, uint32_t count,
                             std::span<const uint8_t> element) {
  touch(state);
  if (state.samples_at_time > 0 && time == state.sample_time) {
    state.samples_at_time += count;
  } else {
    state.sample_time = time;
    state.samples_at_time = count;
  }
  state.element.assign(element.begin(), element.end());
  state.has_sample = true;
  state.record_stale = true;
  // The payloads of the samples this one replaces go with them: those of
  // earlier times, and at its time those before its own.
  // (Most tracks have none: they cost nothing then.)
  if (!state.payloads.empty()) {
    std::erase_if(state.payloads, [&](const HeldPayload& payload) {
      return payload.time < time ||
             (payload.time == time && payload.occurrence + 1 < state.samples_at_time);
    });
  }
  if (!state.counts.empty()) {
    std::erase_if(state.counts, [&](const PayloadCount& c) { return c.time < time; });
  }
  if (state.payloads.empty() && state.waiting == 0) {
    size_ -= state.bytes;
    state.bytes = sample_record_bound(element.size());
    size_ += state.bytes;
  } else {
    recount(state);
  }
}

void SceneState::evict(TrackState& state) {
  ++evicted_;
  changed_ = true;
  size_ -= state.bytes;
  state.bytes = 0;
  std::erase_if(state.payloads, [&](const HeldPayload& payload) { return owned(state, payload); });
  state.has_sample = false;
  state.element = {};
  state.record = {};
  if (!state.payloads.empty()) return;  // they wait for samples still kept
  // Nothing is held: the track's later payloads and samples count afresh, as
  // the records kept hold all of them.
  drop(state);
}

void SceneState::drop(TrackState& state) {
  size_ -= state.bytes;
  waiting_ -= state.waiting;
  if (state.has_sample) ++evicted_;
  changed_ = true;
  tracks_.erase(state.handle);
  order_.erase(state.self);
}

void SceneState::keep_within_bound() {
  uint64_t dropped = 0;
  for (auto at = order_.begin(); size() > bound_ && at != order_.end();) {
    TrackState& state = *at++;  // before evict() may remove it
    if (!state.has_sample) continue;  // waiting payloads only
    evict(state);
    ++dropped;
  }
  // Waiting payloads go last, and only when they alone pass the bound:
  // the oldest track's oldest first.
  bool partly = false;  // the oldest track lost some of its payloads
  while (size() > bound_ && !order_.empty()) {
    TrackState& oldest = order_.front();
    if (!oldest.payloads.empty()) {
      oldest.waiting -= oldest.payloads.front().record.size();
      waiting_ -= oldest.payloads.front().record.size();
      oldest.payloads.pop_front();
      changed_ = true;
      // The times before the oldest payload left hold none any more (a
      // track's times ascend): their counts go, so that they stay as few as
      // the payloads held.
      const int64_t first = oldest.payloads.empty() ? 0 : oldest.payloads.front().time;
      auto past = oldest.counts.begin();
      while (past != oldest.counts.end() && !oldest.payloads.empty() && past->time < first) ++past;
      oldest.counts.erase(oldest.counts.begin(), past);
    }
    partly = !oldest.payloads.empty();
    if (!partly) {
      drop(oldest);
      ++dropped;
    }
  }
  if (partly) ++dropped;
  if (dropped > 0 && !evicting_) {
    evicting_ = true;
    TAMSIL_LOG(LogLevel_Warn,
               "The scene state kept for streaming clients that connect late "
               "passed its bound of ",
               bound_, " bytes: the state of the tracks that changed longest ago is dropped (",
               dropped, " tracks now), so such a client may miss it");
  } else if (evicting_ && size() <= bound_ / 4 * 3) {
    evicting_ = false;  // fits well again: the next run of evictions is logged
  }
}

const std::vector<std::span<const uint8_t>>& SceneState::pieces() const {
  if (!pieces_stale_) return pieces_;
  pieces_.clear();
  for (const TrackState& state : order_) {
    for (const HeldPayload& payload : state.payloads) pieces_.emplace_back(payload.record);
    if (!state.has_sample) continue;
    if (state.record_stale) {
      state.record =
          one_sample_record(handle_from_u64(state.handle), state.sample_time, state.element);
      state.record_stale = false;
    }
    pieces_.emplace_back(state.record);
  }
  pieces_stale_ = false;
  return pieces_;
}

}  // namespace tamsil
