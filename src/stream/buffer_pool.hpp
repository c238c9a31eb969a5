// BufferPool<T>: vectors kept for reuse, keyed by their length.
//
// take(L) hands out the vector given back last under key L, with whatever its
// previous user left in it, or a new vector of L zero (value-initialised)
// elements. The vectors are PooledVectors: growing one with resize() leaves
// the new elements as the memory held them, since every user of a pooled
// vector writes what it sizes before it reads it (a compressor's output, bytes
// read from a file), and zero-filling large scratch only to overwrite it
// costs a pass over the memory. give_back
// files a vector under its current length and keeps its capacity, so a body
// emptied to length 0 comes back from take(0) empty but with its room.
// Stacks are never trimmed; a vector that is not given back (an operation
// that failed drops its vectors) is simply freed. A pool belongs to one owner
// and is used from one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tamsil {

// The allocator of pooled vectors: an element made without a value is left as
// the memory held it (default-initialised) instead of zeroed.
template <class T>
class OverwriteAllocator {
 public:
  using value_type = T;

  OverwriteAllocator() = default;
  template <class U>
  OverwriteAllocator(const OverwriteAllocator<U>&) noexcept {}  // NOLINT: rebinding

  T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, size_t n) noexcept { std::allocator<T>().deallocate(p, n); }

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const OverwriteAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using PooledVector = std::vector<T, OverwriteAllocator<T>>;

template <class T>
class BufferPool {
 public:
  PooledVector<T> take(size_t length) {
    auto found = stacks_.find(length);
    if (found == stacks_.end() || found->second.empty()) return PooledVector<T>(length, T{});
    PooledVector<T> vector = std::move(found->second.back());
    found->second.pop_back();
    return vector;
  }

  void give_back(PooledVector<T>&& vector) {
    PooledVector<T> kept = std::move(vector);
    const size_t length = kept.size();
    stacks_[length].push_back(std::move(kept));
  }

  // The number of vectors kept under `length`.
  size_t kept(size_t length) const {
    auto found = stacks_.find(length);
    return found == stacks_.end() ? 0 : found->second.size();
  }

 private:
  std::unordered_map<size_t, std::vector<PooledVector<T>>> stacks_;
};

}  // namespace tamsil
