// SceneState: what a StreamBacklog keeps of the records it drops, so that a
// client connecting after a cut can show the scene as it stands.
//
// For every track, it keeps the latest sample that the dropped records held,
// as an array record of that one sample, with that sample's own payload
// records, and the payloads the track's later samples need: a payload is
// written ahead of the sample that names it, so a cut may drop the payload
// while the sample is still among the records kept. A payload belongs to its
// sample by time and place: the n-th sample of a track at one time owns the
// n-th payload of each index stored there. So the state holds, per track,
// exactly the payloads of its time and index from its sample's own on (and
// those of later times), and a late client, which counts the samples and the
// payloads it receives, pairs every sample with its own payload. A newer
// sample replaces the state, and the payloads of the samples it replaces go
// with them. So a label, a collider shape, a mesh, the pose of an object that
// stopped moving or a video track's Init packet stays, and no sample a client
// receives names a payload it does not hold, or another sample's.
//
// absorb() takes each record the backlog drops, whole (5-byte header and
// body), in stream order: array records and compressed blocks (whose arrays
// it decompresses, to find each track's last sample) and payload records; it
// ignores every other kind, and a record it cannot decode.
//
// The state has a bound of its own, on size(): the bytes of the records it
// holds. Past it, the tracks whose state changed longest ago lose their
// sample and its own payloads, until it fits; the payloads that wait for
// samples still among the records kept (waiting()) stay, since a sample and
// its payload go together. Only when those alone pass the bound (payloads
// whose sample never came, or one writer's pass of more payloads than the
// bound, cut before its block) do they go too, oldest track first, and the
// samples kept may then miss them. A Warn line says so when dropping begins,
// and again only after the state has come back under three quarters of its
// bound. A bound of 0 keeps no state and decodes nothing: a late client then
// receives the records kept only, whose samples may name payloads it does
// not hold.
//
// A late client receives pieces(): per track, in the order their states last
// changed, its payload records, then its sample; ordinary records of the
// format, each track's in time order.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <span>
#include <unordered_map>
#include <vector>

#include "stream/track_handle.hpp"

namespace tamsil {

class SceneState {
 public:
  static constexpr uint64_t kDefaultBound = uint64_t{64} << 20;

  explicit SceneState(uint64_t bound) : bound_(bound) {}

  // Takes what a dropped record leaves for a late client; returns whether
  // the state changed.
  bool absorb(std::span<const uint8_t> record);

  // The records a late client receives, in order. Valid until the next
  // absorb().
  const std::vector<std::span<const uint8_t>>& pieces() const;

  // Bytes of the records held, a sample's record counted at the most it can
  // take: what the bound bounds.
  uint64_t size() const { return size_ + waiting_; }
  // Of those, the bytes of the payload records that wait for samples not
  // absorbed yet.
  uint64_t waiting() const { return waiting_; }
  uint64_t bound() const { return bound_; }
  size_t tracks() const { return tracks_.size(); }
  // Track states whose sample was dropped to stay within the bound, over
  // the state's life.
  uint64_t evicted() const { return evicted_; }

 private:
  // A payload record held, with its place among the payloads of its track,
  // time and index that were absorbed.
  struct HeldPayload {
    std::vector<uint8_t> record;
    int64_t time = 0;
    uint8_t index = 0;
    uint32_t occurrence = 0;
  };
  // Payloads absorbed at one time and index of a track.
  struct PayloadCount {
    int64_t time = 0;
    uint8_t index = 0;
    uint32_t count = 0;
  };
  struct TrackState;
  using Order = std::list<TrackState>;
  struct TrackState {
    uint64_t handle = 0;
    uint64_t seen_block = 0;   // the block whose latest samples were last looked for
    int64_t block_time = 0;    // of the track's latest sample in that block
    uint32_t block_count = 0;  // its samples at that time in that block
    Order::iterator self;      // where it stands in the order
    std::deque<HeldPayload> payloads;  // in stream order
    // At the latest sample's time or later (the only ones still counted).
    std::vector<PayloadCount> counts;
    std::vector<uint8_t> element;  // of the latest sample, while kept
    int64_t sample_time = 0;
    // Samples absorbed at sample_time: the latest is the last of them.
    uint32_t samples_at_time = 0;
    bool has_sample = false;
    uint64_t bytes = 0;    // the sample's record at most and its own payloads
    uint64_t waiting = 0;  // the other payloads
    // The sample's array record, made when a late client needs it.
    mutable std::vector<uint8_t> record;
    mutable bool record_stale = false;
  };

  // The state of `handle`, made (empty, newest) when there is none.
  TrackState& state_of(uint64_t handle);
  // Moves `state` to the newest end of the order.
  void touch(TrackState& state);
  void take_payload(std::span<const uint8_t> record);
  void take_array(std::span<const uint8_t> body);
  void take_block(std::span<const uint8_t> body);
  // The latest sample of the state's track is `element`, at `time`, the
  // last of `count` samples at that time in its record.
  void take_sample(TrackState& state, int64_t time, uint32_t count,
                   std::span<const uint8_t> element);
  // Whether `payload` is the own payload of the state's sample.
  static bool owned(const TrackState& state, const HeldPayload& payload);
  // Counts the state's bytes again, after its payloads or sample changed.
  void recount(TrackState& state);
  void keep_within_bound();
  // Drops the state's sample and its own payloads, and the state itself
  // when it then holds nothing.
  void evict(TrackState& state);
  // Drops the state whole.
  void drop(TrackState& state);

  uint64_t bound_;
  Order order_;  // oldest change first
  std::unordered_map<uint64_t, Order::iterator> tracks_;
  uint64_t size_ = 0;     // of the samples' records and their own payloads
  uint64_t waiting_ = 0;  // of the other payloads
  uint64_t evicted_ = 0;
  uint64_t blocks_ = 0;
  bool evicting_ = false;  // the run of evictions a Warn line announced
  bool changed_ = false;   // by the record being absorbed
  // Scratch of the decompressed arrays, kept between records while small.
  std::vector<uint8_t> keys_;
  std::vector<uint8_t> times_;
  std::vector<uint8_t> data_;
  std::vector<uint64_t> offsets_;  // of each sample of a block in data_
  std::vector<uint64_t> latest_;   // indices of a block's latest samples, newest first
  mutable std::vector<std::span<const uint8_t>> pieces_;
  mutable bool pieces_stale_ = false;
};

}  // namespace tamsil
