#include "platform/pages.hpp"

#include <windows.h>

#include <cstring>

namespace tamsil::platform {

void* allocate_pages(size_t bytes) {
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// Windows cannot move committed pages: a grown block is a new one.
void* grow_pages(void* block, size_t old_bytes, size_t new_bytes) {
  void* moved = allocate_pages(new_bytes);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, old_bytes);
  free_pages(block, old_bytes);
  return moved;
}

void free_pages(void* block, size_t) { ::VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace tamsil::platform
