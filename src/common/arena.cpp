#include "common/arena.hpp"

#include <algorithm>

#include "common/fault.hpp"

namespace tamsil {

Arena::Arena(size_t first_chunk_size) : first_chunk_size_(std::max<size_t>(first_chunk_size, 1)) {}

void Arena::add_chunk(size_t at_least) {
  size_t size = chunks_.empty() ? first_chunk_size_ : chunks_.back().size;
  if (!chunks_.empty()) size = size > SIZE_MAX / 2 ? SIZE_MAX : size * 2;
  size = std::max(size, at_least);
  chunks_.push_back(Chunk{std::unique_ptr<std::byte[]>(new std::byte[size]), size});
  used_ = 0;
}

void* Arena::allocate(size_t size, size_t alignment) {
  TAMSIL_CHECK(alignment != 0 && (alignment & (alignment - 1)) == 0,
               "arena: alignment is not a power of two");
  auto padding_at = [&](size_t used) {
    const auto address = reinterpret_cast<uintptr_t>(chunks_.back().memory.get()) + used;
    return static_cast<size_t>((alignment - address % alignment) % alignment);
  };
  if (!chunks_.empty()) {
    const size_t padding = padding_at(used_);
    const size_t room = chunks_.back().size - used_;
    if (padding <= room && size <= room - padding) {
      std::byte* at = chunks_.back().memory.get() + used_ + padding;
      used_ += padding + size;
      return at;
    }
  }
  // A fresh chunk: room for the request however its start is aligned.
  if (size > SIZE_MAX - alignment) throw std::bad_alloc();
  add_chunk(size + alignment - 1);
  const size_t padding = padding_at(0);
  used_ = padding + size;
  return chunks_.back().memory.get() + padding;
}

void Arena::reset() {
  // Only a chunk made as the first one can be this small (every later chunk
  // is at least twice as large), so at most one stays.
  std::erase_if(chunks_, [&](const Chunk& chunk) { return chunk.size > first_chunk_size_; });
  used_ = 0;
}

}  // namespace tamsil
