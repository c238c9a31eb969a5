// LruMap<K, V>: a map of at most `capacity` entries that drops the least
// recently used entry when an insertion would exceed it.
//
// find() marks its entry as the most recently used; insert() adds (or
// replaces) an entry as the most recently used. A pointer or reference to a
// value stays valid until that entry is dropped: never keep one across an
// insert, which may drop it. The map owns its keys and values and serves one
// thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

#include "common/fault.hpp"

namespace tamsil {

template <class K, class V, class Hash = std::hash<K>, class Equal = std::equal_to<K>>
class LruMap {
 public:
  // `capacity` must be at least 1 (an internal fault otherwise).
  explicit LruMap(size_t capacity) : capacity_(capacity) {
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

  // Whether `key` is held; its recency does not change.
  bool contains(const K& key) const { return index_.find(key) != index_.end(); }

  // Stores `value` under `key` as the most recently used entry and returns it.
  V& insert(const K& key, V value) {
    if (V* held = find(key)) {
      *held = std::move(value);
      return *held;
    }
    if (entries_.size() == capacity_) {
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
    entries_.emplace_front(key, std::move(value));
    index_.emplace(key, entries_.begin());
    return entries_.front().second;
  }

  size_t size() const { return entries_.size(); }
  size_t capacity() const { return capacity_; }

 private:
  using Entries = std::list<std::pair<K, V>>;

  size_t capacity_;
  Entries entries_;  // the most recently used first
  std::unordered_map<K, typename Entries::iterator, Hash, Equal> index_;
};

}  // namespace tamsil
