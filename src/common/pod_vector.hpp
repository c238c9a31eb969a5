// PodVector<T>: a growable array of plain values (trivially copyable T) for
// the bulk data of the reading path: the tracks of the channel caches and the
// scratch into which records are decompressed.
//
// It differs from std::vector in two ways that matter for large arrays:
// - Growing never initialises what it adds: resize_for_overwrite(n) makes room
//   for n elements whose new ones hold whatever the memory held, for the
//   caller to overwrite before anything reads them. Nothing is zero-filled
//   only to be written again.
// - Storage grows in place where it can, and with PageStorage large arrays
//   move by remapping their pages instead of copying them, so a growing array
//   is not copied again and again and never holds its old and new storage
//   resident at once.
// Room grows geometrically (to at least twice the old room) unless reserve()
// names it exactly, so appending one element at a time costs amortised
// constant time. A failed allocation throws std::bad_alloc and leaves the
// array as it was. The array owns its storage; it may be moved, not copied.
//
// Storage says where the elements live: HeapStorage (the default) is the C
// heap, whose realloc copies a block it cannot extend unless the block came
// from the OS as a mapping of its own; platform::PageStorage moves large
// arrays to pages that grow without being copied.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "common/fault.hpp"

namespace tamsil {

// A Storage of PodVector: grow(block, old bytes, new bytes) returns a block
// of the new size holding the old bytes (or throws std::bad_alloc, leaving
// the block as it was), release(block, bytes) gives it back.
struct HeapStorage {
  static void* grow(void* block, size_t, size_t new_bytes) {
    void* moved = std::realloc(block, new_bytes);
    if (moved == nullptr) throw std::bad_alloc();
    return moved;
  }
  static void release(void* block, size_t) { std::free(block); }
};

// The operations at the end of an array of plain values, written once for
// the arrays that differ in where they keep their elements. Array has the
// members data_ and size_ and reserve_more(extra), which gives room for
// `extra` more elements or throws std::bad_alloc leaving the array as it was.
template <class Array, class T>
class EndOperations {
 public:
  // `count` elements: the first min(count, size()) keep their values, any
  // others are not initialised.
  void resize_for_overwrite(size_t count) {
    Array& array = self();
    if (count > array.size_) array.reserve_more(count - array.size_);
    array.size_ = count;
  }

  // Drops the elements from `count` on; the room stays.
  void truncate(size_t count) { self().size_ = std::min(self().size_, count); }
  void clear() { self().size_ = 0; }

  void append(std::span<const T> values) {
    if (values.empty()) return;
    Array& array = self();
    array.reserve_more(values.size());
    copy_bytes(reinterpret_cast<unsigned char*>(array.data_ + array.size_),
               reinterpret_cast<const unsigned char*>(values.data()), values.size_bytes());
    array.size_ += values.size();
  }

 private:
  Array& self() { return static_cast<Array&>(*this); }

  // memcpy, with the few bytes of one sample (the common append) moved in
  // words right here instead of through a call.
  static void copy_bytes(unsigned char* out, const unsigned char* in, size_t bytes) {
    if (bytes > 128) {
      std::memcpy(out, in, bytes);
      return;
    }
    for (; bytes >= 8; bytes -= 8, out += 8, in += 8) std::memcpy(out, in, 8);
    for (; bytes > 0; --bytes) *out++ = *in++;
  }
};

template <class T, class Storage = HeapStorage>
class PodVector : public EndOperations<PodVector<T, Storage>, T> {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  friend class EndOperations<PodVector, T>;

 public:
  PodVector() = default;
  ~PodVector() { Storage::release(data_, capacity_ * sizeof(T)); }
  PodVector(PodVector&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  PodVector& operator=(PodVector&& other) noexcept {
    if (this != &other) {
      Storage::release(data_, capacity_ * sizeof(T));
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  PodVector(const PodVector&) = delete;
  PodVector& operator=(const PodVector&) = delete;

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() {
    TAMSIL_CHECK(size_ > 0, "back of an empty array");
    return data_[size_ - 1];
  }
  const T& back() const {
    TAMSIL_CHECK(size_ > 0, "back of an empty array");
    return data_[size_ - 1];
  }
  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }

  // Room for exactly `count` elements when there is less; never shrinks.
  void reserve(size_t count) {
    if (count > capacity_) reallocate(count);
  }

  // Room for `extra` more elements, growing geometrically.
  void reserve_more(size_t extra) {
    if (extra > capacity_ - size_) {
      if (extra > SIZE_MAX / sizeof(T) - size_) throw std::bad_alloc();
      reallocate(std::max(size_ + extra, 2 * capacity_));
    }
  }

  void push_back(const T& value) {
    if (size_ == capacity_) reserve_more(1);
    data_[size_++] = value;
  }

  // Gives the room back.
  void release() {
    Storage::release(data_, capacity_ * sizeof(T));
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  void reallocate(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    data_ = static_cast<T*>(Storage::grow(data_, capacity_ * sizeof(T), count * sizeof(T)));
    capacity_ = count;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace tamsil
