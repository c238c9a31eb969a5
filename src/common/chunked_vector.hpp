// ChunkedVector<T>: an array that changes only at its end and whose elements
// never move, for headers that others point at for the array's life.
//
// Elements live in chunks of kChunk, each allocated once and never moved, so
// emplace_back() and pop_back() keep every pointer and reference to the other
// elements valid; element i is at chunk i / kChunk, place i % kChunk. Elements of one chunk
// lie side by side, so a walk in order reads memory in sequence and many small
// elements cost one allocation per chunk instead of one each. clear()
// destroys every element and frees the chunks. A move takes the chunks over
// (the elements keep their addresses); a copy is not possible.
// std::bad_alloc from emplace_back() leaves the array as it was.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/fault.hpp"

namespace tamsil {

template <class T, size_t kChunk = 256>
class ChunkedVector {
  static_assert(kChunk > 0);

 public:
  ChunkedVector() = default;
  ChunkedVector(const ChunkedVector&) = delete;
  ChunkedVector& operator=(const ChunkedVector&) = delete;
  ChunkedVector(ChunkedVector&& other) noexcept
      : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {}
  ChunkedVector& operator=(ChunkedVector&& other) noexcept {
    if (this != &other) {
      clear();
      chunks_ = std::move(other.chunks_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~ChunkedVector() { clear(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t i) { return *at(i); }
  const T& operator[](size_t i) const { return *at(i); }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == chunks_.size() * kChunk) {
      chunks_.reserve(chunks_.size() + 1);
      chunks_.push_back(std::unique_ptr<Chunk>(new Chunk));
    }
    T* place = slot(size_);
    ::new (static_cast<void*>(place)) T(std::forward<Args>(args)...);
    ++size_;
    return *place;
  }

  // Destroys the last element; its chunk stays for the next.
  void pop_back() {
    TAMSIL_CHECK(size_ > 0, "pop_back of an empty chunked array");
    slot(--size_)->~T();
  }

  void clear() {
    for (size_t i = size_; i > 0; --i) slot(i - 1)->~T();
    size_ = 0;
    chunks_.clear();
  }

 private:
  struct Chunk {
    alignas(T) std::byte bytes[kChunk * sizeof(T)];
  };

  T* slot(size_t i) const {
    std::byte* place = chunks_[i / kChunk]->bytes + (i % kChunk) * sizeof(T);
    return std::launder(reinterpret_cast<T*>(place));
  }
  T* at(size_t i) const {
    TAMSIL_CHECK(i < size_, "element beyond the chunked array's end");
    return slot(i);
  }

  std::vector<std::unique_ptr<Chunk>> chunks_;
  size_t size_ = 0;
};

}  // namespace tamsil
