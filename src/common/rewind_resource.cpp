/*
 * Rounds the next free address of the current chunk up to the alignment and hands it out, moving
 * to a later or new chunk when the request does not fit.
 */
#include "common/rewind_resource.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

namespace tamsil {

void* RewindResource::do_allocate(size_t bytes, size_t alignment) {
  if (bytes > SIZE_MAX / 4 || alignment > SIZE_MAX / 4) throw std::bad_alloc();
  for (;; ++chunk_, used_ = 0) {
    if (chunk_ == chunks_.size()) {
      const size_t doubled = chunks_.empty() ? first_chunk_size_ : 2 * chunks_.back().size;
      // Alignment padding takes at most alignment - 1 bytes, so a new chunk fits its request and
      // the loop ends.
      const size_t size = std::max(doubled, bytes + alignment);
      chunks_.push_back(Chunk{std::make_unique_for_overwrite<std::byte[]>(size), size});
    }
    const Chunk& chunk = chunks_[chunk_];
    const auto base = reinterpret_cast<uintptr_t>(chunk.memory.get());
    const uintptr_t at = (base + used_ + alignment - 1) & ~(uintptr_t{alignment} - 1);
    if (at - base <= chunk.size && bytes <= chunk.size - (at - base)) {
      used_ = at - base + bytes;
      latest_ = reinterpret_cast<void*>(at);
      return latest_;
    }
  }
}

}  // namespace tamsil
