/*
 * Finds record boundaries as bytes arrive and compacts the buffer in place. An append moves
 * complete_end_ over whole records and notes the offsets of descriptors records. A trim uses those
 * offsets to slide the records down behind the kept front, followed by the unfinished tail. The
 * offsets all index bytes_, so a trim must reset them together.
 */
#include "stream/stream_backlog.hpp"

#include <algorithm>
#include <cstring>

#include "stream/endian.hpp"
#include "stream/format_id.hpp"
#include "stream/record_header.hpp"

namespace tamsil {

namespace {

constexpr uint64_t kMaxReservation = uint64_t{1} << 29;  // 512 MiB

}  // namespace

StreamBacklog::StreamBacklog(uint64_t threshold)
    : threshold_(threshold), kept_end_(StreamHeader::kSize) {
  bytes_.reserve(static_cast<size_t>(std::min(threshold, kMaxReservation)));
}

void StreamBacklog::append(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  follow_framing();
}

void StreamBacklog::follow_framing() {
  if (complete_end_ == 0) {
    if (bytes_.size() < StreamHeader::kSize) return;
    complete_end_ = StreamHeader::kSize;
  }
  while (bytes_.size() - complete_end_ >= RecordHeader::kSize) {
    const uint8_t* header = bytes_.data() + complete_end_;
    // With complete_end_ 16 and a stated length of 10, end is 31; holding 30 bytes, the record
    // waits for another append.
    const size_t end = complete_end_ + RecordHeader::kSize + load_le<uint32_t>(header + 1);
    if (end > bytes_.size()) return;
    if (header[0] == record_kind_to_byte(RecordKind::Descriptors)) {
      descriptors_.emplace_back(complete_end_, end);
    }
    complete_end_ = end;
  }
}

size_t StreamBacklog::trim(std::optional<size_t> sent) {
  const size_t unchanged = sent.value_or(0);
  if (bytes_.size() <= threshold_ || complete_end_ <= kept_end_) return unchanged;
  if (sent && *sent < complete_end_) return unchanged;
  uint8_t* data = bytes_.data();
  size_t write = kept_end_;
  // Offsets ascend, so write stays at or below start and no unread record is overwritten; source
  // and target may overlap, hence memmove.
  for (const auto& [start, end] : descriptors_) {
    std::memmove(data + write, data + start, end - start);
    write += end - start;
  }
  descriptors_.clear();
  const size_t tail = bytes_.size() - complete_end_;
  std::memmove(data + write, data + complete_end_, tail);
  const size_t removed = complete_end_ - write;
  bytes_.resize(write + tail);
  kept_end_ = write;
  complete_end_ = write;
  if (removed > 0) ++trims_;
  // Having passed the check above, *sent lies in the tail: with complete_end_ 100, write 31 and
  // *sent 105, removed is 69 and the result 36.
  return sent ? *sent - removed : 0;
}

}  // namespace tamsil
