// A meter of the heap memory a test process holds, to check that reading
// outside input never takes more memory than a bound.
//
// It works by replacing the global operator new and delete, which only one
// translation unit of an executable may do: the test executable that measures
// expands TAMSIL_DEFINE_HEAP_METER() once at namespace scope (an isolated
// test, so that no other test runs with the replacement). Every allocation
// through operator new is counted with its size; memory that a library takes
// with malloc itself is not.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tamsil::testing::heap {

inline std::atomic<size_t> g_live{0};
inline std::atomic<size_t> g_peak{0};

// The bytes held now.
inline size_t live() { return g_live.load(); }
// The most bytes held at once since the last reset_peak().
inline size_t peak() { return g_peak.load(); }
inline void reset_peak() { g_peak.store(g_live.load()); }

// Room for the size in front of every block, keeping the default alignment.
inline constexpr size_t kHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

inline void* take(size_t size) noexcept {
  if (size > SIZE_MAX - kHeader) return nullptr;
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  *static_cast<size_t*>(block) = size;
  const size_t now = g_live.fetch_add(size) + size;
  size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

inline void give(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  g_live.fetch_sub(*static_cast<size_t*>(block));
  std::free(block);
}

inline void* take_or_throw(size_t size) {
  void* p = take(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace tamsil::testing::heap

#define TAMSIL_DEFINE_HEAP_METER()                                                              \
  void* operator new(std::size_t size) { return tamsil::testing::heap::take_or_throw(size); }   \
  void* operator new[](std::size_t size) { return tamsil::testing::heap::take_or_throw(size); } \
  void* operator new(std::size_t size, const std::nothrow_t&) noexcept {                        \
    return tamsil::testing::heap::take(size == 0 ? 1 : size);                                   \
  }                                                                                             \
  void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {                      \
    return tamsil::testing::heap::take(size == 0 ? 1 : size);                                   \
  }                                                                                             \
  void operator delete(void* p) noexcept { tamsil::testing::heap::give(p); }                    \
  void operator delete[](void* p) noexcept { tamsil::testing::heap::give(p); }                  \
  void operator delete(void* p, std::size_t) noexcept { tamsil::testing::heap::give(p); }       \
  void operator delete[](void* p, std::size_t) noexcept { tamsil::testing::heap::give(p); }     \
  void operator delete(void* p, const std::nothrow_t&) noexcept {                               \
    tamsil::testing::heap::give(p);                                                             \
  }                                                                                             \
  void operator delete[](void* p, const std::nothrow_t&) noexcept {                             \
    tamsil::testing::heap::give(p);                                                             \
  }
