// ResultArena and ArenaVector: where the reader's and the view's queries
// build their results.
//
// A ResultArena is the bump Arena of common/arena.hpp, one per reader or view
// handle, reset by its owner before each query; everything a query returns
// by pointer lies in it and stays valid until that reset.
//
// An ArenaVector<T> is a growable array of plain values inside one arena. It
// is created with room for the number of elements its query can produce, so
// that appending normally never moves it; an append beyond that room moves
// the elements to a new arena block of twice the room (the old block stays
// allocated until the reset). The vector itself is a small handle (pointer,
// size, room) that may be copied; copies share the elements. An empty vector
// made without an arena holds nothing and cannot grow.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

#include "common/arena.hpp"
#include "common/fault.hpp"

namespace tamsil {

using ResultArena = Arena;

// The chunk sizes with which readers and views create their arenas.
inline constexpr size_t kReaderArenaChunk = size_t{8} << 20;
inline constexpr size_t kViewArenaChunk = size_t{16} << 20;

template <class T>
class ArenaVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  ArenaVector() = default;
  ArenaVector(ResultArena& arena, size_t room) : arena_(&arena) {
    if (room > 0) elements_ = arena.allocate_array<T>(room);
  }

  // `count` zero-initialised elements.
  static ArenaVector zeroed(ResultArena& arena, size_t count) {
    ArenaVector vector(arena, count);
    vector.size_ = count;
    return vector;
  }

  void push_back(const T& value) {
    if (size_ == elements_.size()) grow();
    elements_[size_++] = value;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return elements_.size(); }

  T* data() { return elements_.data(); }
  const T* data() const { return elements_.data(); }
  T& operator[](size_t i) {
    TAMSIL_CHECK(i < size_, "arena vector index out of range");
    return elements_[i];
  }
  const T& operator[](size_t i) const {
    TAMSIL_CHECK(i < size_, "arena vector index out of range");
    return elements_[i];
  }
  T* begin() { return elements_.data(); }
  T* end() { return elements_.data() + size_; }
  const T* begin() const { return elements_.data(); }
  const T* end() const { return elements_.data() + size_; }

  std::span<T> span() { return elements_.first(size_); }
  std::span<const T> span() const { return std::span<const T>(elements_).first(size_); }

  // Drops the elements from `count` on.
  void truncate(size_t count) { size_ = std::min(size_, count); }

 private:
  void grow() {
    TAMSIL_CHECK(arena_ != nullptr, "append to an arena vector without an arena");
    const size_t room = std::max<size_t>(4, 2 * elements_.size());
    std::span<T> larger = arena_->allocate_array<T>(room);
    if (size_ > 0)
      std::memcpy(static_cast<void*>(larger.data()), elements_.data(), size_ * sizeof(T));
    elements_ = larger;
  }

  ResultArena* arena_ = nullptr;
  std::span<T> elements_;
  size_t size_ = 0;
};

}  // namespace tamsil
