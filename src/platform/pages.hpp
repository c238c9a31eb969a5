// Pages: memory straight from the operating system, in whole pages, for the
// arrays of the reading and recording paths that grow to many megabytes.
//
// A block of pages grows where the OS can move it without copying: on Linux
// by remapping its pages (mremap), so growing a large array costs neither a
// copy of what it holds nor a second resident copy while it moves. Elsewhere
// (Windows) growing allocates a new block and copies. Pages are zero-filled
// by the OS and become resident only when first written. On Linux a block
// of 16 MiB or more is mapped in whole large (2 MiB) pages from a large-page
// boundary, so that a system that uses large pages by itself may back it
// with them (a large page is resident whole once any byte of it is written,
// so the last one, partly filled, costs at most an eighth of the block); no
// block asks for them, since on a virtual machine faulting in large pages on
// request made reading slow and unsteady (posix/pages.cpp). Smaller blocks
// are mapped in whole pages wherever the OS puts them.
//
// PageStorage is the storage policy of PodVector (common/pod_vector.hpp) that
// keeps small arrays on the C heap and moves an array to pages once its room
// reaches kPageStorageFrom bytes. Both throw std::bad_alloc when the OS
// refuses, leaving the block as it was.
#pragma once

#include <cstddef>

#include "common/pod_vector.hpp"

namespace tamsil::platform {

// A block of at least `bytes` bytes; null when the OS refuses.
void* allocate_pages(size_t bytes);
// The block of `old_bytes` grown to `new_bytes` (which is larger), with its
// contents, possibly at another address; null when the OS refuses, and then
// the old block stays as it was.
void* grow_pages(void* block, size_t old_bytes, size_t new_bytes);
// Gives a block back; `bytes` is the size it was allocated or grown to.
void free_pages(void* block, size_t bytes);

// Room from which a PodVector with PageStorage keeps its elements in pages.
// A reading pass that adds a sample at a time to many tracks (the blocks of
// a live recording) grows each through every size below this on the heap,
// copying it at each step; smaller arrays stay on the heap, whose memory a
// later reader reuses, while fresh pages must be faulted in again.
inline constexpr size_t kPageStorageFrom = size_t{256} << 10;

struct PageStorage {
  // `block` held `old_bytes` (0: no block); returns a block of `new_bytes`
  // holding the first old_bytes of it.
  static void* grow(void* block, size_t old_bytes, size_t new_bytes);
  static void release(void* block, size_t bytes);
};

// A PodVector whose large room lives in pages.
template <class T>
using PagedVector = PodVector<T, PageStorage>;

}  // namespace tamsil::platform
