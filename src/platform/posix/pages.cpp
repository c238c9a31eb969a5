#include "platform/pages.hpp"

#include <sys/mman.h>

#include <cstring>

namespace tamsil::platform {

void* allocate_pages(size_t bytes) {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  // Large pages where the system has them: filling a large array then takes
  // one fault per 2 MiB instead of one per 4 KiB. The flag stays with the
  // mapping when it grows; where the system refuses it, nothing changes.
  (void)::madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

void* grow_pages(void* block, size_t old_bytes, size_t new_bytes) {
#ifdef __linux__
  void* moved = ::mremap(block, old_bytes, new_bytes, MREMAP_MAYMOVE);
  return moved == MAP_FAILED ? nullptr : moved;
#else
  void* moved = allocate_pages(new_bytes);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, old_bytes);
  free_pages(block, old_bytes);
  return moved;
#endif
}

void free_pages(void* block, size_t bytes) { ::munmap(block, bytes); }

}  // namespace tamsil::platform
