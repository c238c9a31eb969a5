// TrackArray<T, kInline>: one growable array of a cached track (its times or
// its records) that keeps its first kInline elements inside itself, and more
// in memory of its own that grows as a PagedVector's does.
//
// A scene of many tracks of one or two samples each (a collider's shape and
// pose, an entity's label) then holds every sample beside the track's other
// fields: reading one allocates nothing per track, and a walk over the
// tracks meets each one's samples on the cache lines it reads anyway. Once
// an array outgrows its inline room it moves out, room growing
// geometrically, and never moves back (clear() keeps the room it has).
//
// Growing never initialises what it adds (resize_for_overwrite), and the
// operations at its end are PodVector's (EndOperations). std::bad_alloc from a growth leaves the
// array as it was. The inline elements live in the array itself, so it can be neither copied nor
// moved: it stays where its owner was built.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

#include "common/pod_vector.hpp"
#include "platform/pages.hpp"

namespace tamsil {

template <class T, size_t kInline>
class TrackArray : public EndOperations<TrackArray<T, kInline>, T> {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  friend class EndOperations<TrackArray, T>;

 public:
  TrackArray() = default;
  TrackArray(const TrackArray&) = delete;
  TrackArray& operator=(const TrackArray&) = delete;
  ~TrackArray() {
    if (!is_inline()) platform::PageStorage::release(data_, capacity_ * sizeof(T));
  }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  // Whether the elements are in the array's own room.
  bool is_inline() const { return data_ == inline_room(); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }

  // Room for `extra` more elements, growing geometrically.
  void reserve_more(size_t extra) {
    if (extra <= capacity_ - size_) return;
    if (extra > SIZE_MAX / sizeof(T) - size_) throw std::bad_alloc();
    const size_t count = std::max(size_ + extra, 2 * capacity_);
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    if (is_inline()) {
      void* block = platform::PageStorage::grow(nullptr, 0, count * sizeof(T));
      if (size_ > 0) std::memcpy(block, inline_room(), size_ * sizeof(T));
      data_ = static_cast<T*>(block);
    } else {
      data_ = static_cast<T*>(
          platform::PageStorage::grow(data_, capacity_ * sizeof(T), count * sizeof(T)));
    }
    capacity_ = count;
  }

 private:
  T* inline_room() { return reinterpret_cast<T*>(inline_); }
  const T* inline_room() const { return reinterpret_cast<const T*>(inline_); }

  T* data_ = inline_room();
  size_t size_ = 0;
  size_t capacity_ = kInline;
  alignas(T) unsigned char inline_[kInline == 0 ? 1 : kInline * sizeof(T)];
};

}  // namespace tamsil
