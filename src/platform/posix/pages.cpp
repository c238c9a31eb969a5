#include "platform/pages.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace tamsil::platform {

namespace {

constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kPage = size_t{4} << 10;
// Blocks from this size start on a large-page boundary: the last large
// page, partly filled, then costs at most an eighth of the block.
constexpr size_t kLargePagesFrom = size_t{16} << 20;

bool on_large_pages(size_t bytes) { return bytes >= kLargePagesFrom; }

// A large block is mapped in whole large pages from a large-page boundary,
// so that a system that backs memory with large pages by itself can do so
// for all of it. The block does not ask for them (MADV_HUGEPAGE): where the system
// backs only blocks that ask, it also compacts memory to find the large
// pages they fault in, and on a virtual machine whose host takes freed
// memory back, that made a read of 10^7 samples take 59-80 ns per sample in
// processes started 5 s apart, against a steady 27 ns with small pages.
// Smaller blocks are mapped in whole pages wherever the system puts them:
// many tracks filled side by side must not all start on one large-page
// boundary, where their current cache lines would compete for the same
// cache sets.
size_t mapped_length(size_t bytes) {
  const size_t unit = on_large_pages(bytes) ? kLargePage : kPage;
  return (bytes + unit - 1) & ~(unit - 1);
}

}  // namespace

void* allocate_pages(size_t bytes) {
  const size_t length = mapped_length(bytes);
  if (!on_large_pages(bytes)) {
    void* block =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
  }
  // One large page more than needed, then cut to start on a boundary.
  void* mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* raw = static_cast<uint8_t*>(mapped);
  const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
  uint8_t* block = raw + ((kLargePage - at % kLargePage) % kLargePage);
  if (block > raw) ::munmap(raw, static_cast<size_t>(block - raw));
  uint8_t* const end = block + length;
  if (end < raw + length + kLargePage) {
    ::munmap(end, static_cast<size_t>(raw + length + kLargePage - end));
  }
  return block;
}

void* grow_pages(void* block, size_t old_bytes, size_t new_bytes) {
  const size_t old_length = mapped_length(old_bytes);
  const size_t new_length = mapped_length(new_bytes);
  if (new_length == old_length) return block;
#ifdef __linux__
  void* moved = ::mremap(block, old_length, new_length, MREMAP_MAYMOVE);
  return moved == MAP_FAILED ? nullptr : moved;
#else
  void* moved = allocate_pages(new_bytes);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, old_bytes);
  free_pages(block, old_bytes);
  return moved;
#endif
}

void free_pages(void* block, size_t bytes) { ::munmap(block, mapped_length(bytes)); }

}  // namespace tamsil::platform
