// Arena: a bump allocator for results that live until the owner's next reset.
//
// Memory comes from chunks. The first chunk, of the size given at
// construction, is taken on the first allocation; a request that does not fit
// the latest chunk opens a new one of twice the latest chunk's size, or of the
// request's own size when that is larger. Allocations are never freed one by
// one: reset() forgets all of them at once. It keeps a chunk of the first
// chunk's size for what follows and gives every larger chunk back, so that
// one large result (or a large request made on behalf of outside input) does
// not stay resident with its owner: between uses an arena holds at most its
// first chunk's size. Every pointer handed out is valid until the next
// reset() or the arena's destruction.
//
// An Arena belongs to one owner and is used from one thread at a time. A
// request too large for the address space throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

namespace tamsil {

class Arena {
 public:
  explicit Arena(size_t first_chunk_size);
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Room for `size` bytes at an address that is a multiple of `alignment` (a
  // power of two; anything else is an internal fault). Never null.
  void* allocate(size_t size, size_t alignment);

  // `count` value-initialised (for the plain types kept here: zeroed) Ts.
  template <class T>
  std::span<T> allocate_array(size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T* first = static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
    std::uninitialized_value_construct_n(first, count);
    return std::span<T>(first, count);
  }

  // Forgets every allocation; keeps the chunk of the first chunk's size, if
  // there is one, and frees every other.
  void reset();

  size_t chunk_count() const { return chunks_.size(); }
  // The size of the latest chunk; 0 before the first allocation.
  size_t latest_chunk_size() const { return chunks_.empty() ? 0 : chunks_.back().size; }
  // The bytes taken from the latest chunk, alignment padding included.
  size_t latest_chunk_used() const { return used_; }

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> memory;
    size_t size;
  };

  void add_chunk(size_t at_least);

  size_t first_chunk_size_;
  std::vector<Chunk> chunks_;
  size_t used_ = 0;  // bytes taken from the latest chunk
};

}  // namespace tamsil
