// StreamBacklog: the bytes a StreamServer keeps so that a client connecting
// at any moment receives a stream it can read, and where each client stands
// in it.
//
// append() takes the stream as the writer writes it, in pieces of any size,
// and follows its framing (the 16-byte stream header, then records of a
// 5-byte header and a body of the length it states). A record is kept whole,
// in a buffer of its own, once its last byte has arrived; the record in
// progress waits aside and is not sent to anyone yet, so a client is sent
// whole records only. A stated length is not trusted for more than a modest
// first reservation: the record's buffer grows with the bytes that arrive.
//
// What a client connecting now receives, in this order: the stream header,
// the descriptors records that cuts set aside (in their order), the scene
// state (SceneState: the latest sample of every track that the dropped
// records held, with its payloads, and the payloads dropped ahead of samples
// still kept), then the records kept, oldest first.
// Before the first cut that is the whole stream from its first byte; after a
// cut it is still a readable stream that describes every track, shows each
// track's latest sample and names no payload it does not hold.
//
// cut() bounds the memory. While the backlog holds more than its threshold, it
// drops the oldest record kept, provided the connected client (if any) has
// been sent all of it; a descriptors record is set aside instead of dropped,
// so that every track description stays, and the scene state takes what it
// keeps of every other record dropped. Dropping a record frees its buffer
// and moves no byte of what stays. One cut drops at most kMaxDropsPerCut
// records, and no more bytes than were appended since the previous cut plus
// kCatchUpBytesPerCut (but always one record, to make progress), so no call
// costs more than that however large the backlog is, while the cuts keep up
// with the writer. A backlog that outgrew its threshold while a slow client
// held it (bytes a connected client has not been sent are never dropped)
// shrinks back over the following calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "stream/transport/scene_state.hpp"

namespace tamsil {

class StreamBacklog {
 public:
  static constexpr size_t kMaxDropsPerCut = 64;
  // Freeing a large buffer costs about as much as writing it (on Linux
  // about 0.1 ms per MiB), so a cut frees a few MiB beyond the new bytes.
  static constexpr uint64_t kCatchUpBytesPerCut = uint64_t{4} << 20;

  // Where one client stands: the piece it is being sent (the header, a
  // description set aside, a record of the scene state, or a record kept) and how much of it it
  // has. A new client starts at the default.
  struct Cursor {
    bool in_records = false;
    // Into the pieces in front (the header and descriptions, then the scene
    // state's records), or a record's sequence number.
    uint64_t index = 0;
    size_t offset = 0;
  };

  explicit StreamBacklog(uint64_t threshold, uint64_t scene_bound = SceneState::kDefaultBound)
      : threshold_(threshold), scene_(scene_bound) {}

  // Returns whether the bytes completed the stream header or a record.
  bool append(std::span<const uint8_t> bytes);

  // The rest of the piece `cursor` stands in, after stepping over the pieces
  // it has been sent whole; empty when it has been sent everything complete.
  std::span<const uint8_t> unsent_piece(Cursor& cursor) const;
  // Notes that `count` bytes of the piece unsent_piece() returned were sent.
  static void advance(Cursor& cursor, size_t count) { cursor.offset += count; }
  // Bytes of complete pieces that `cursor` has not been sent.
  uint64_t unsent(const Cursor& cursor) const;
  // Bytes of the records kept that `cursor` has not been sent: what the
  // backlog holds for that client beyond what it holds for any client.
  uint64_t held_for(const Cursor& cursor) const;

  // Drops old records while over the threshold (see above). `client` is the
  // cursor of the connected client, or null without one. Returns the number
  // of records dropped or set aside.
  size_t cut(const Cursor* client);

  // Every byte held, the record in progress included, the scene state not.
  uint64_t size() const { return size_; }
  const SceneState& scene() const { return scene_; }
  uint64_t threshold() const { return threshold_; }
  // Bytes of the record in progress (or of the stream header, until complete).
  size_t in_progress() const { return partial_.size(); }
  size_t records_kept() const { return records_.size(); }
  size_t descriptions_set_aside() const { return front_.empty() ? 0 : front_.size() - 1; }
  // Cuts that dropped or set aside at least one record, and the records
  // dropped (not those set aside) over the backlog's life.
  uint64_t cuts() const { return cuts_; }
  uint64_t records_dropped() const { return records_dropped_; }

  // What a client connecting now receives (complete pieces only).
  std::vector<uint8_t> stream_for_new_client() const;

 private:
  struct Record {
    std::vector<uint8_t> bytes;
    uint64_t start;  // bytes of complete records appended before this one
    bool descriptions;
  };

  bool header_complete() const { return !front_.empty(); }
  // Piece `index` of those in front, or empty past the last.
  std::span<const uint8_t> front_piece(uint64_t index) const;
  // Takes bytes into the record in progress; true when it is complete.
  bool take_into_record(std::span<const uint8_t>& bytes);
  void finish_record();

  uint64_t threshold_;
  // The stream header, then the descriptors records set aside by cuts.
  std::vector<std::vector<uint8_t>> front_;
  SceneState scene_;
  std::deque<Record> records_;
  uint64_t first_sequence_ = 0;  // of records_.front()
  uint64_t records_appended_bytes_ = 0;
  std::vector<uint8_t> partial_;
  size_t partial_needed_ = 0;  // its whole length, once its header is there
  uint64_t size_ = 0;
  uint64_t appended_since_cut_ = 0;
  uint64_t cuts_ = 0;
  uint64_t records_dropped_ = 0;
};

}  // namespace tamsil
