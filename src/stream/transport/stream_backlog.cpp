/*
 * Moves bytes from partial_ to front_ (the stream header) or records_; cut() later passes
 * descriptors records on to front_ and shows the others to scene_. A cursor counts through the
 * same order: first an index over front_ and then the scene pieces, later a sequence number, which
 * first_sequence_ turns into a place in records_. A cut changes what the front indices mean, so
 * cut() drops nothing while its client still stands in front.
 */
#include "stream/transport/stream_backlog.hpp"

#include <algorithm>

#include "common/fault.hpp"
#include "stream/endian.hpp"
#include "stream/format/format_id.hpp"
#include "stream/format/record_header.hpp"

namespace tamsil {

namespace {

// The most a record's buffer reserves on the word of its stated length; the
// rest grows as its bytes arrive.
constexpr size_t kFirstReservation = 64 * 1024;

// Also shortens the caller's span by what it returns, which is how the loop in append() comes to
// its end.
std::span<const uint8_t> take(std::span<const uint8_t>& bytes, size_t count) {
  const std::span<const uint8_t> taken = bytes.first(std::min(count, bytes.size()));
  bytes = bytes.subspan(taken.size());
  return taken;
}

}  // namespace

bool StreamBacklog::append(std::span<const uint8_t> bytes) {
  size_ += bytes.size();
  appended_since_cut_ += bytes.size();
  bool completed = false;
  if (!header_complete()) {
    const std::span<const uint8_t> taken = take(bytes, StreamHeader::kSize - partial_.size());
    partial_.insert(partial_.end(), taken.begin(), taken.end());
    if (partial_.size() < StreamHeader::kSize) return false;
    // The header becomes front_[0], and from then on header_complete() holds and bytes are read as
    // records.
    front_.push_back(std::move(partial_));
    partial_ = {};
    completed = true;
  }
  // Each pass takes at least one byte, since a full record leaves partial_ at once. One call may
  // finish several records and begin another.
  while (!bytes.empty()) {
    if (take_into_record(bytes)) {
      finish_record();
      completed = true;
    }
  }
  return completed;
}

bool StreamBacklog::take_into_record(std::span<const uint8_t>& bytes) {
  if (partial_.size() < RecordHeader::kSize) {
    const std::span<const uint8_t> taken = take(bytes, RecordHeader::kSize - partial_.size());
    partial_.insert(partial_.end(), taken.begin(), taken.end());
    if (partial_.size() < RecordHeader::kSize) return false;
    partial_needed_ = RecordHeader::kSize + size_t{load_le<uint32_t>(partial_.data() + 1)};
    partial_.reserve(std::min(partial_needed_, kFirstReservation));
  }
  const std::span<const uint8_t> taken = take(bytes, partial_needed_ - partial_.size());
  partial_.insert(partial_.end(), taken.begin(), taken.end());
  // A stated length of 0 completes the record here with its 5 header bytes alone.
  return partial_.size() == partial_needed_;
}

void StreamBacklog::finish_record() {
  // Kind and length are read before the move empties partial_.
  const bool descriptions = partial_[0] == record_kind_to_byte(RecordKind::Descriptors);
  const uint64_t length = partial_.size();
  // Records of 15 and 20 bytes get the starts 0 and 15; held_for() relies on these running totals.
  records_.push_back(Record{std::move(partial_), records_appended_bytes_, descriptions});
  records_appended_bytes_ += length;
  partial_ = {};
  partial_needed_ = 0;
}

std::span<const uint8_t> StreamBacklog::front_piece(uint64_t index) const {
  if (index < front_.size()) return front_[index];
  const std::vector<std::span<const uint8_t>>& scene = scene_.pieces();
  if (index - front_.size() < scene.size()) return scene[index - front_.size()];
  return {};
}

std::span<const uint8_t> StreamBacklog::unsent_piece(Cursor& cursor) const {
  for (;;) {
    if (!cursor.in_records) {
      if (cursor.index < front_.size() + scene_.pieces().size()) {
        const std::span<const uint8_t> piece = front_piece(cursor.index);
        if (cursor.offset < piece.size()) return piece.subspan(cursor.offset);
        ++cursor.index;
        cursor.offset = 0;
        continue;
      }
      // The cursor stays at index 0, so the header is the first piece it gets once complete.
      if (!header_complete()) return {};
      cursor = Cursor{true, first_sequence_, 0};
      continue;
    }
    // cut() never drops what the client has not been sent.
    TAMSIL_CHECK(cursor.index >= first_sequence_, "stream backlog: a client's record was dropped");
    const uint64_t position = cursor.index - first_sequence_;
    // A client that has everything waits at the number the next finished record will take.
    if (position >= records_.size()) return {};
    const std::vector<uint8_t>& piece = records_[position].bytes;
    if (cursor.offset < piece.size()) return std::span(piece).subspan(cursor.offset);
    // A cursor passes a fully sent record only here, so until the next call cut() still keeps that
    // record.
    ++cursor.index;
    cursor.offset = 0;
  }
}

uint64_t StreamBacklog::unsent(const Cursor& cursor) const {
  if (!cursor.in_records) {
    const uint64_t in_front = front_.size() + scene_.pieces().size();
    uint64_t front = 0;
    for (uint64_t i = cursor.index; i < in_front; ++i) front += front_piece(i).size();
    // The offset lies in the first piece summed: pieces of 16 and 40 bytes with 10 sent leave 46,
    // plus all records kept.
    return front - std::min<uint64_t>(front, cursor.offset) + held_for(cursor);
  }
  return held_for(cursor);
}

uint64_t StreamBacklog::held_for(const Cursor& cursor) const {
  if (!cursor.in_records) {
    const uint64_t records_start =
        records_.empty() ? records_appended_bytes_ : records_.front().start;
    return records_appended_bytes_ - records_start;
  }
  TAMSIL_CHECK(cursor.index >= first_sequence_, "stream backlog: a client's record was dropped");
  const uint64_t position = cursor.index - first_sequence_;
  if (position >= records_.size()) return 0;
  return records_appended_bytes_ - (records_[position].start + cursor.offset);
}

size_t StreamBacklog::cut(const Cursor* client) {
  // With 1 MiB appended the budget is 5 MiB. It is compared before each drop, and the first drop
  // ignores it.
  const uint64_t byte_budget = appended_since_cut_ + kCatchUpBytesPerCut;
  appended_since_cut_ = 0;
  size_t drops = 0;
  uint64_t dropped_bytes = 0;
  while (size_ > threshold_ && !records_.empty() && drops < kMaxDropsPerCut &&
         (drops == 0 || dropped_bytes < byte_budget)) {
    // The client has been sent the oldest record once it stands behind it.
    if (client != nullptr && !(client->in_records && client->index > first_sequence_)) break;
    Record& oldest = records_.front();
    if (oldest.descriptions) {
      // These bytes stay counted in size_, and they use up a drop but none of the byte budget.
      front_.push_back(std::move(oldest.bytes));
    } else {
      // The scene state must read the record before pop_front() frees it.
      scene_.absorb(oldest.bytes);
      size_ -= oldest.bytes.size();
      dropped_bytes += oldest.bytes.size();
      ++records_dropped_;
    }
    records_.pop_front();
    // Advances with pop_front() so that cursors keep naming the same record: at sequence 9, the
    // place goes from 2 to 1 as first_sequence_ goes from 7 to 8.
    ++first_sequence_;
    ++drops;
  }
  if (drops > 0) ++cuts_;
  return drops;
}

std::vector<uint8_t> StreamBacklog::stream_for_new_client() const {
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>& piece : front_)
    out.insert(out.end(), piece.begin(), piece.end());
  for (const std::span<const uint8_t> piece : scene_.pieces())
    out.insert(out.end(), piece.begin(), piece.end());
  for (const Record& record : records_) {
    out.insert(out.end(), record.bytes.begin(), record.bytes.end());
  }
  return out;
}

}  // namespace tamsil
