// FirstIndex<Key, Hash>: for an array that only grows, the position of the
// first element of each key, in one flat table.
//
// insert(key, position, key_of) files the position unless the key already
// has one: the first position of a key stays, later ones are ignored.
// find_or_insert does the same and returns the position filed under the key
// (`position` when the key was new), with the one probe insert makes.
// find(key, key_of) is the filed position or nothing. The table keeps only
// each key's hash and position; key_of(position) gives the key of a filed
// position (the array's element there) whenever two hashes are equal, so it
// must answer for every position filed so far.
//
// The table is open-addressed (linear probing over a power-of-two number of
// 16-byte slots, at most half of them full), so a lookup reads one run of
// adjacent slots instead of following list nodes, and inserting allocates
// only when the table doubles. prefetch(key) asks for the slot a lookup of
// `key` starts at, for a caller that looks up many keys and asks for a later
// one's slot while it looks up the present one. clear() forgets every key and
// keeps the room.
//
// Hash spreads a key over all 64 bits (the slot is taken from its low bits).
// std::bad_alloc from a growth leaves the table as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tamsil {

template <class Key, class Hash>
class FirstIndex {
 public:
  // Returns whether the key was new (and so filed under `position`).
  template <class KeyOf>
  bool insert(const Key& key, size_t position, const KeyOf& key_of) {
    return find_or_insert(key, position, key_of) == position;
  }

  template <class KeyOf>
  size_t find_or_insert(const Key& key, size_t position, const KeyOf& key_of) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    const uint64_t hash = Hash{}(key);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.position == kFree) {
        slot = Slot{hash, position};
        ++size_;
        return position;
      }
      if (slot.hash == hash && key_of(slot.position) == key) return slot.position;
    }
  }

  template <class KeyOf>
  std::optional<size_t> find(const Key& key, const KeyOf& key_of) const {
    if (size_ == 0) return std::nullopt;
    const uint64_t hash = Hash{}(key);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.position == kFree) return std::nullopt;
      if (slot.hash == hash && key_of(slot.position) == key) return slot.position;
    }
  }

  // Always inlined: GCC takes a call that only prefetches for one without
  // effect and drops it.
  [[gnu::always_inline]] void prefetch(const Key& key) const {
    if (!slots_.empty()) __builtin_prefetch(slots_.data() + (Hash{}(key) & (slots_.size() - 1)));
  }

  size_t size() const { return size_; }

  void clear() {
    for (Slot& slot : slots_) slot.position = kFree;
    size_ = 0;
  }

 private:
  static constexpr size_t kFree = std::numeric_limits<size_t>::max();
  static constexpr size_t kFirstRoom = 16;

  struct Slot {
    uint64_t hash = 0;
    size_t position = kFree;
  };

  void grow() {
    std::vector<Slot> larger(slots_.empty() ? kFirstRoom : 2 * slots_.size());
    const size_t mask = larger.size() - 1;
    for (const Slot& slot : slots_) {
      if (slot.position == kFree) continue;
      size_t at = slot.hash & mask;
      while (larger[at].position != kFree) at = (at + 1) & mask;
      larger[at] = slot;
    }
    slots_.swap(larger);
  }

  std::vector<Slot> slots_;  // empty, or a power of two in size
  size_t size_ = 0;
};

}  // namespace tamsil
