// SceneState: what a StreamBacklog keeps of the records it drops, so that a
// client connecting after a cut can show the scene as it stands.
//
// For every track, it keeps the latest sample that the dropped records held,
// as an array record of that one sample, with the payload records of that
// track stored at its time or later (a payload is written ahead of the
// sample that names it, which may still be among the records kept). A newer
// sample of the track replaces its state, and its payloads of earlier times
// go with the older sample. So a label, a collider shape, a mesh, the pose of
// an object that stopped moving or a video track's Init packet stays, and no
// sample a client receives names a payload the backlog dropped.
//
// absorb() takes each record the backlog drops, whole (5-byte header and
// body), in stream order: array records and compressed blocks (whose arrays
// it decompresses, to find each track's last sample) and payload records; it
// ignores every other kind, and a record it cannot decode.
//
// The state has a bound of its own (bytes of the records it holds; a bound
// of 0 keeps no state and decodes nothing). Past
// it, the tracks whose state changed longest ago go first, until it fits;
// a Warn line says so when this begins, and again only after the state has
// come back under three quarters of its bound.
//
// A late client receives pieces(): per track, in the order their states last
// changed, its payload records, then its sample; ordinary records of the
// format, each track's in time order.
#pragma once

#include <cstdint>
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
  // take.
  uint64_t size() const { return size_; }
  uint64_t bound() const { return bound_; }
  size_t tracks() const { return tracks_.size(); }
  // Track states dropped to stay within the bound, over the state's life.
  uint64_t evicted() const { return evicted_; }

 private:
  struct TrackState;
  using Order = std::list<TrackState>;
  struct TrackState {
    uint64_t handle = 0;
    Order::iterator self;                        // where it stands in the order
    std::vector<std::vector<uint8_t>> payloads;  // whole records, in stream order
    std::vector<uint8_t> element;                // of the latest sample, if any
    int64_t sample_time = 0;
    bool has_sample = false;
    uint64_t bytes = 0;       // payload records, and the sample's record at most
    uint64_t seen_block = 0;  // the block whose latest samples were last looked for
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
  // The latest sample of the state's track is `element`, at `time`.
  void take_sample(TrackState& state, int64_t time, std::span<const uint8_t> element);
  void keep_within_bound();

  uint64_t bound_;
  Order order_;  // oldest change first
  std::unordered_map<uint64_t, Order::iterator> tracks_;
  uint64_t size_ = 0;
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
