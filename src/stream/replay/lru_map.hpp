// LruMap<K, V>: a map of at most `capacity` entries that drops the least
// recently used entry when an insertion would exceed it. With a Weight (a
// functor giving each value's weight, such as its bytes) and a weight limit,
// an insertion also drops least recently used entries until the weights held
// are within the limit again; the entry just inserted always stays, even when
// it alone weighs more.
//
// find() marks its entry as the most recently used; insert() adds (or
// replaces) an entry as the most recently used, and modify() changes one in
// place as the most recently used. A pointer or reference to a
// value stays valid until that entry is dropped: never keep one across an
// insert, which may drop it. The map owns its keys and values and serves one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

#include "common/fault.hpp"

namespace tamsil {

// The weight of an LruMap without a weight limit: nothing.
struct Weightless {
  template <class V>
  uint64_t operator()(const V&) const {
    return 0;
  }
};

template <class K, class V, class Hash = std::hash<K>, class Equal = std::equal_to<K>,
          class Weight = Weightless>
class LruMap {
 public:
  // `capacity` must be at least 1 (an internal fault otherwise).
  explicit LruMap(size_t capacity, uint64_t weight_limit = UINT64_MAX)
      : capacity_(capacity), weight_limit_(weight_limit) {
    TAMSIL_CHECK(capacity > 0, "LruMap without room");
  }
  LruMap(const LruMap&) = delete;
  LruMap& operator=(const LruMap&) = delete;

  // The value of `key`, now the most recently used; null when absent.
  V* find(const K& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, found->second);
    return &found->second->second;
  }

  // Changes the value of `key` in place through change(V&) and weighs it
  // again: it becomes the most recently used entry, and older entries are
  // dropped while the weights exceed the limit (never this one). Null when
  // absent. Should change() throw, the value is weighed as it was left.
  template <class Change>
  V* modify(const K& key, Change&& change) {
    V* held = find(key);
    if (held == nullptr) return nullptr;
    weight_ -= Weight{}(*held);
    {
      struct Reweigh {
        LruMap& map;
        const V& value;
        ~Reweigh() { map.weight_ += Weight{}(value); }
      } reweigh{*this, *held};
      change(*held);
    }
    while (weight_ > weight_limit_ && entries_.size() > 1) drop_oldest();
    return held;
  }

  // Whether `key` is held; its recency does not change.
  bool contains(const K& key) const { return index_.find(key) != index_.end(); }

  // Stores `value` under `key` as the most recently used entry and returns it.
  V& insert(const K& key, V value) {
    // One lookup finds the entry or makes its place in the index.
    const auto [at, added] = index_.try_emplace(key, entries_.end());
    if (!added) {
      entries_.splice(entries_.begin(), entries_, at->second);
      V& held = at->second->second;
      weight_ -= Weight{}(held);
      held = std::move(value);
      weight_ += Weight{}(held);
    } else {
      // Dropping another entry leaves `at` valid.
      if (entries_.size() == capacity_) drop_oldest();
      entries_.emplace_front(key, std::move(value));
      at->second = entries_.begin();
      weight_ += Weight{}(entries_.front().second);
    }
    while (weight_ > weight_limit_ && entries_.size() > 1) drop_oldest();
    return entries_.front().second;
  }

  size_t size() const { return entries_.size(); }
  size_t capacity() const { return capacity_; }
  // The weights of the entries held, summed.
  uint64_t weight() const { return weight_; }
  uint64_t weight_limit() const { return weight_limit_; }

 private:
  using Entries = std::list<std::pair<K, V>>;

  void drop_oldest() {
    weight_ -= Weight{}(entries_.back().second);
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }

  size_t capacity_;
  uint64_t weight_limit_;
  uint64_t weight_ = 0;
  Entries entries_;  // the most recently used first
  std::unordered_map<K, typename Entries::iterator, Hash, Equal> index_;
};

}  // namespace tamsil
