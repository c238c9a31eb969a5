// Cache<Traits>: the in-memory store of one channel, a (class, property) pair
// whose tracks carry records of one type in slots of one size.
//
// Traits names the channel's record type, its slot size and its decoder:
//
//   struct GazeTraits {
//     using Record = CombinedGaze;
//     static constexpr uint16_t kSlotSize = 24;
//     static Status decode(std::span<const uint8_t> slot, CombinedGaze& out);
//   };
//
// The decoder reads one record from the start of a slot-sized span and never
// looks past it; the bytes behind the record's stored form are padding.
// Traits may also say `static constexpr bool kSlotsAreRecords = true;` when
// every slot is exactly its record's bytes (decode() a plain copy), and runs
// of slots are then copied whole.
//
// ingest() takes the items of a recording in the order the source delivers
// them:
// - A description is accepted when its class and prop equal the cache's
//   (same bytes, same length) and its element size equals the slot size; any
//   other description is ignored. Accepting one opens an empty track for its
//   handle (a handle described again starts again empty), files the track
//   under the description's (entity, user) pair and records the user.
//   Descriptions are always passed on, so every cache sees every one.
// - A data item of an accepted handle is consumed: its bytes are cut into
//   slots (a trailing piece shorter than a slot is ignored) and every slot is
//   decoded before anything is stored, so an item whose slot fails to decode
//   returns the decoder's error and leaves the track as it was. Data of any
//   other handle and payload items are passed on untouched.
// Nothing is ever removed: tracks only grow, and handles, keys and users stay.
//
// An (entity, user) pair keeps every track filed under it, in the order the
// descriptions arrived and each once: a recording stacked from several files,
// or read with its companion, has one track per file for the same pair, and
// track_for() returns them all.
//
// Time stamps are stored as they arrive, never sorted or checked; the range
// lookups rely on them ascending (TrackView::range). Views, track lists and
// the walk of keys point into the cache and are valid until the next ingest.
// A data item whose whole slots differ in number from its times, and a track
// whose times and records differ in number, are internal faults.
//
// The cache performs no I/O, holds no lock and serves one thread at a time.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "common/chunked_vector.hpp"
#include "common/fault.hpp"
#include "common/first_index.hpp"
#include "common/result.hpp"
#include "stream/entity_user.hpp"
#include "stream/replay/handle_table.hpp"
#include "stream/replay/replay_item.hpp"
#include "stream/replay/track_array.hpp"
#include "stream/replay/track_view.hpp"
#include "stream/track_handle.hpp"
#include "tamsil.h"

namespace tamsil {

template <class T>
concept ChannelTraits = std::default_initializable<typename T::Record> &&
    std::is_trivially_copyable_v<typename T::Record> &&
    requires(std::span<const uint8_t> slot, typename T::Record& out) {
  { T::kSlotSize } -> std::convertible_to<uint16_t>;
  { T::decode(slot, out) } -> std::same_as<Status>;
} &&(T::kSlotSize > 0);

// What became of an item offered to a cache.
enum class IngestOutcome : uint8_t {
  Consumed,  // the cache's own data: no other cache needs it
  PassedOn,  // offer it to the next cache
};

// The samples a track keeps inside itself: up to two whose times and
// records fit in 256 bytes (a scene's tracks of one or two samples), at
// least one that fits, else none.
template <class Rec>
inline constexpr size_t kInlineSamples = 2 * (8 + sizeof(Rec)) <= 256 ? 2
                                         : 8 + sizeof(Rec) <= 256     ? 1
                                                                      : 0;

// A track's samples; it stays where it was built (its first samples lie
// inside it).
template <class Rec>
struct CachedTrack {
  TrackArray<int64_t, kInlineSamples<Rec>> times;
  TrackArray<Rec, kInlineSamples<Rec>> records;
  TrackHandle handle{};

  TrackView<Rec> view() const {
    TAMSIL_CHECK(times.size() == records.size(), "cached track with unequal times and records");
    return TrackView<Rec>{times.span(), records.span(), handle};
  }
};

// The tracks filed under one (entity, user) pair, in arrival order; indexing
// and iteration give their views.
template <class Rec>
class KeyTracks {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TrackView<Rec>;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    explicit Iterator(const CachedTrack<Rec>* const* at) : at_(at) {}
    TrackView<Rec> operator*() const { return (*at_)->view(); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    const CachedTrack<Rec>* const* at_ = nullptr;
  };

  KeyTracks() = default;
  explicit KeyTracks(std::span<const CachedTrack<Rec>* const> tracks) : tracks_(tracks) {}

  size_t size() const { return tracks_.size(); }
  bool empty() const { return tracks_.empty(); }
  TrackView<Rec> operator[](size_t i) const {
    TAMSIL_CHECK(i < tracks_.size(), "track index beyond the key's tracks");
    return tracks_[i]->view();
  }
  Iterator begin() const { return Iterator(tracks_.data()); }
  Iterator end() const { return Iterator(tracks_.data() + tracks_.size()); }

 private:
  std::span<const CachedTrack<Rec>* const> tracks_;
};

// Asks for the cache lines of *object ahead of its use. (Always inlined:
// GCC takes a call that only prefetches for one without effect and drops it.)
template <class T>
[[gnu::always_inline]] inline void prefetch_lines(const T* object) {
  const char* first = reinterpret_cast<const char*>(object);
  for (size_t at = 0; at < sizeof(T); at += 64) __builtin_prefetch(first + at);
  __builtin_prefetch(first + (sizeof(T) - 1));
}

template <ChannelTraits Traits>
class Cache {
 public:
  using Record = typename Traits::Record;
  using View = TrackView<Record>;
  static constexpr uint16_t kRecordSize = Traits::kSlotSize;

  Cache(std::string_view cls, std::string_view prop);
  // A copy would point into the original's tracks; a move keeps the
  // tracks where they are.
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;
  Cache(Cache&&) noexcept;
  Cache& operator=(Cache&&) noexcept;
  ~Cache();

  uint16_t record_size() const { return kRecordSize; }
  std::string_view cls() const { return cls_; }
  std::string_view prop() const { return prop_; }

  Result<IngestOutcome> ingest(const ReplayItem& item);

  // Every track filed under (entity_id, user), in arrival order; empty when
  // no accepted description named the pair.
  KeyTracks<Record> track_for(uint64_t entity_id, uint64_t user) const;

  // The track of `handle`, if a description of this channel opened one.
  std::optional<View> track(const TrackHandle& handle) const;

  // For a caller that hands many data items of one handle to this cache: the
  // handle's track (null when it has none), which stays where it is for the
  // cache's life, and the storing of a data item of that handle into it, as
  // ingest() stores it. `data.handle` must be the track's handle.
  CachedTrack<Record>* find_track(const TrackHandle& handle);
  Result<IngestOutcome> store_into(CachedTrack<Record>& track, const DataItem& data);

  bool contains_user(uint64_t user) const { return users_.contains(user); }

  // The number of tracks, of all users.
  size_t track_count() const { return tracks_.size(); }
  size_t key_count() const { return filed_.size(); }

  // Calls visit(const EntityUser&, KeyTracks<Record>) for every pair, in no
  // defined order (the order of the pairs' map, the same on every walk
  // between ingests).
  template <class Visit>
  void walk_keys(Visit&& visit) const;

 private:
  void accept(const DescriptorItem& descriptor);
  Result<IngestOutcome> store(const DataItem& data);
  // Decodes the first `slots` slots of `bytes` into out[0..slots); the first
  // failure ends it.
  static Status decode_slots(std::span<const uint8_t> bytes, size_t slots, Record* out);

  std::string cls_;
  std::string prop_;
  // The tracks in the order their handles were first described, side by side
  // in chunks that never move (find_track's pointers stay valid), and each
  // handle's position among them.
  ChunkedVector<CachedTrack<Record>> tracks_;
  HandleTable<size_t> positions_;
  // The tracks filed under one pair: nearly always one, kept in the pair's
  // entry; more go to a vector that then holds them all.
  class Filed {
   public:
    std::span<const CachedTrack<Record>* const> tracks() const {
      if (!many_.empty()) return many_;
      return {&one_, one_ != nullptr ? size_t{1} : size_t{0}};
    }
    void add(const CachedTrack<Record>* track) {
      if (one_ == nullptr) {
        one_ = track;
        return;
      }
      if (many_.empty()) many_.push_back(one_);
      many_.push_back(track);
    }

   private:
    const CachedTrack<Record>* one_ = nullptr;
    std::vector<const CachedTrack<Record>*> many_;
  };

  // A pair in the walk: its tracks are walk_tracks_[first, first + count).
  struct Walked {
    EntityUser key;
    size_t first;
    size_t count;
  };
  // Lays the pairs out flat in the map's order, as walk_keys visits them.
  void lay_out_walk() const;

  // The pairs in the order they were first described (pair_keys_), each
  // with its tracks (filed_, side by side), and each pair's position there.
  std::vector<EntityUser> pair_keys_;
  std::vector<Filed> filed_;
  FirstIndex<EntityUser, EntityUserHash> pair_positions_;
  // The same positions in a hash map filled in that order, whose order is
  // the order of the walk. Only a walk needs it, so the first walk after
  // descriptions added pairs files them, in that order (the first `mapped_`
  // pairs are in it): the map comes out as it would have been had every
  // description filed its pair at once, and a read does not pay for a map
  // node per pair.
  mutable std::unordered_map<EntityUser, size_t, EntityUserHash> keys_;
  mutable size_t mapped_ = 0;
  std::unordered_set<uint64_t, UserIdHash> users_;
  // The pairs and their tracks in the order of keys_, flat, so that a walk
  // reads them in sequence and can fetch the tracks' memory ahead of their
  // visit instead of following the map's nodes. Laid out again by the first
  // walk after a description filed a track (walk_stale_).
  mutable std::vector<Walked> walk_;
  mutable std::vector<const CachedTrack<Record>*> walk_tracks_;
  mutable bool walk_stale_ = false;
};

// The members are defined outside the class so that a file can declare the
// instances it uses as compiled elsewhere (extern template) and not compile
// them again.

template <ChannelTraits Traits>
Cache<Traits>::Cache(std::string_view cls, std::string_view prop) : cls_(cls), prop_(prop) {}

template <ChannelTraits Traits>
Cache<Traits>::Cache(Cache&&) noexcept = default;

template <ChannelTraits Traits>
Cache<Traits>& Cache<Traits>::operator=(Cache&&) noexcept = default;

template <ChannelTraits Traits>
Cache<Traits>::~Cache() = default;

template <ChannelTraits Traits>
Result<IngestOutcome> Cache<Traits>::ingest(const ReplayItem& item) {
  if (const auto* descriptor = std::get_if<DescriptorItem>(&item)) {
    accept(*descriptor);
    return IngestOutcome::PassedOn;
  }
  if (const auto* data = std::get_if<DataItem>(&item)) return store(*data);
  return IngestOutcome::PassedOn;
}

template <ChannelTraits Traits>
KeyTracks<typename Cache<Traits>::Record> Cache<Traits>::track_for(uint64_t entity_id,
                                                                   uint64_t user) const {
  const std::optional<size_t> position = pair_positions_.find(
      EntityUser{entity_id, user}, [&](size_t at) { return pair_keys_[at]; });
  if (!position) return {};
  return KeyTracks<Record>(filed_[*position].tracks());
}

template <ChannelTraits Traits>
void Cache<Traits>::lay_out_walk() const {
  for (; mapped_ < pair_keys_.size(); ++mapped_) keys_.try_emplace(pair_keys_[mapped_], mapped_);
  walk_.clear();
  walk_tracks_.clear();
  walk_.reserve(keys_.size());
  walk_tracks_.reserve(tracks_.size());
  for (const auto& [key, position] : keys_) {
    const std::span<const CachedTrack<Record>* const> tracks = filed_[position].tracks();
    walk_.push_back(Walked{key, walk_tracks_.size(), tracks.size()});
    walk_tracks_.insert(walk_tracks_.end(), tracks.begin(), tracks.end());
  }
  walk_stale_ = false;
}

template <ChannelTraits Traits>
template <class Visit>
void Cache<Traits>::walk_keys(Visit&& visit) const {
  if (walk_stale_) lay_out_walk();
  // With many pairs the tracks lie all over memory: each visit fetches ahead
  // the tracks of a later pair and the times and last records of a nearer
  // one that keeps them elsewhere, whose headers have arrived by then.
  constexpr size_t kHeadersAhead = 24;
  constexpr size_t kDataAhead = 12;
  const size_t n = walk_.size();
  const CachedTrack<Record>* const* tracks = walk_tracks_.data();
  for (size_t i = 0; i < n; ++i) {
    if (i + kHeadersAhead < n) {
      const Walked& later = walk_[i + kHeadersAhead];
      for (size_t j = 0; j < later.count; ++j) prefetch_lines(tracks[later.first + j]);
    }
    if (i + kDataAhead < n) {
      const Walked& nearer = walk_[i + kDataAhead];
      for (size_t j = 0; j < nearer.count; ++j) {
        const CachedTrack<Record>& track = *tracks[nearer.first + j];
        const size_t size = track.records.size();
        if (size == 0) continue;
        // Samples kept inside the track came with its header.
        if (!track.times.is_inline()) prefetch_lines(track.times.data() + (size - 1));
        if (!track.records.is_inline()) prefetch_lines(track.records.data() + (size - 1));
      }
    }
    const Walked& at = walk_[i];
    visit(at.key, KeyTracks<Record>(std::span(tracks + at.first, at.count)));
  }
}

template <ChannelTraits Traits>
std::optional<typename Cache<Traits>::View> Cache<Traits>::track(const TrackHandle& handle) const {
  const size_t* position = positions_.find(handle);
  if (position == nullptr) return std::nullopt;
  return tracks_[*position].view();
}

template <ChannelTraits Traits>
void Cache<Traits>::accept(const DescriptorItem& descriptor) {
  if (descriptor.cls != cls_ || descriptor.prop != prop_) return;
  if (descriptor.handle.size_of != kRecordSize) return;
  CachedTrack<Record>* track = find_track(descriptor.handle);
  if (track != nullptr) {
    track->times.clear();
    track->records.clear();
  } else {
    track = &tracks_.emplace_back();
    track->handle = descriptor.handle;
    try {
      positions_.try_emplace(descriptor.handle, tracks_.size() - 1);
    } catch (...) {
      tracks_.pop_back();
      throw;
    }
  }
  // Tracks keep their address, so the pairs' lists can point at them.
  const EntityUser key{descriptor.entity_id, descriptor.user};
  const auto key_of = [&](size_t at) { return pair_keys_[at]; };
  std::optional<size_t> position = pair_positions_.find(key, key_of);
  if (!position) {
    pair_keys_.push_back(key);
    position = pair_keys_.size() - 1;
    try {
      filed_.emplace_back();
      pair_positions_.insert(key, *position, key_of);
    } catch (...) {
      filed_.resize(*position);
      pair_keys_.pop_back();
      throw;
    }
  }
  Filed& filed = filed_[*position];
  bool present = false;
  for (const CachedTrack<Record>* other : filed.tracks()) present = present || other == track;
  if (!present) {
    filed.add(track);
    walk_stale_ = true;
  }
  users_.insert(descriptor.user);
}

template <ChannelTraits Traits>
CachedTrack<typename Cache<Traits>::Record>* Cache<Traits>::find_track(const TrackHandle& handle) {
  const size_t* position = positions_.find(handle);
  return position == nullptr ? nullptr : &tracks_[*position];
}

template <ChannelTraits Traits>
Result<IngestOutcome> Cache<Traits>::store(const DataItem& data) {
  CachedTrack<Record>* track = find_track(data.handle);
  if (track == nullptr) return IngestOutcome::PassedOn;
  return store_into(*track, data);
}

template <ChannelTraits Traits>
Result<IngestOutcome> Cache<Traits>::store_into(CachedTrack<Record>& track, const DataItem& data) {
  TAMSIL_CHECK(track.handle == data.handle, "data item stored into another handle's track");
  TAMSIL_CHECK(track.times.size() == track.records.size(),
               "cached track with unequal times and records");
  const size_t slots = data.data.size() / kRecordSize;
  TAMSIL_CHECK(slots == data.times.size(), "data item whose slots and times differ in number");

  // Room for both first, so that a failed allocation stores nothing. The
  // records are decoded straight into their place behind the track's end and
  // count only once all of them decoded.
  track.times.reserve_more(slots);
  track.records.reserve_more(slots);
  const size_t before = track.records.size();
  track.records.resize_for_overwrite(before + slots);
  Status decoded = decode_slots(data.data, slots, track.records.data() + before);
  if (!decoded.ok()) {
    track.records.truncate(before);
    return std::move(decoded).error();
  }
  track.times.append(data.times);
  return IngestOutcome::Consumed;
}

template <ChannelTraits Traits>
Status Cache<Traits>::decode_slots(std::span<const uint8_t> bytes, size_t slots, Record* out) {
  if constexpr (requires { requires Traits::kSlotsAreRecords; }) {
    // Each slot is a whole record, as decode() would copy it.
    std::memcpy(static_cast<void*>(out), bytes.data(), slots * sizeof(Record));
    return ok_status();
  }
  for (size_t i = 0; i < slots; ++i) {
    // Fields a decoder does not write (padding) are zero, as in a new record.
    Record record{};
    TAMSIL_TRY(Traits::decode(bytes.subspan(i * kRecordSize, kRecordSize), record));
    std::memcpy(static_cast<void*>(out + i), &record, sizeof(Record));  // padding included
  }
  return ok_status();
}

}  // namespace tamsil
