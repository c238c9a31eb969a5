/*
 * Keeps an array on the C heap or in OS pages by size alone. Nothing in the block records where it
 * lives, so grow() and release() must be given the size it was last grown to.
 */
#include "platform/pages.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tamsil::platform {

void* PageStorage::grow(void* block, size_t old_bytes, size_t new_bytes) {
  // Blocks only grow, so a new size below the threshold means the old block is on the heap too, or
  // null, which realloc treats as malloc.
  if (new_bytes < kPageStorageFrom) {
    void* moved = std::realloc(block, new_bytes);
    if (moved == nullptr) throw std::bad_alloc();
    return moved;
  }
  if (old_bytes >= kPageStorageFrom) {
    void* moved = grow_pages(block, old_bytes, new_bytes);
    if (moved == nullptr) throw std::bad_alloc();
    return moved;
  }
  // From the heap to pages: the one copy of the array's life.
  void* pages = allocate_pages(new_bytes);
  if (pages == nullptr) throw std::bad_alloc();
  if (old_bytes > 0) std::memcpy(pages, block, old_bytes);
  std::free(block);
  return pages;
}

void PageStorage::release(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (bytes >= kPageStorageFrom) {
    free_pages(block, bytes);
  } else {
    std::free(block);
  }
}

}  // namespace tamsil::platform
