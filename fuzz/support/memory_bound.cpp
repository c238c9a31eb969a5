#include "support/memory_bound.hpp"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMSIL_FUZZ_COUNTS_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAMSIL_FUZZ_COUNTS_HEAP 1
#endif

#ifdef TAMSIL_FUZZ_COUNTS_HEAP
// The sanitizer runtime's own interface, declared here because gcc ships no
// header for the allocator part of it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
void __sanitizer_print_stack_trace();
}
#endif

namespace tamsil_fuzz {

#ifdef TAMSIL_FUZZ_COUNTS_HEAP
namespace {

// Live heap bytes since the hooks were installed (frees of older blocks make
// it smaller than the true figure, which only the difference uses).
std::atomic<int64_t> live{0};
std::atomic<bool> armed{false};
int64_t start = 0;
int64_t limit = 0;
size_t input_bytes = 0;

void on_malloc(const volatile void*, size_t size) {
  const int64_t now = live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  if (!armed.load(std::memory_order_relaxed) || now - start <= limit) return;
  armed = false;
  std::fprintf(stderr,
               "==tamsil-fuzz== live heap grew by %lld bytes (allocation of %zu), above the "
               "bound of %lld bytes for an input of %zu bytes\n",
               static_cast<long long>(now - start), size, static_cast<long long>(limit),
               input_bytes);
  __sanitizer_print_stack_trace();
  std::abort();
}

void on_free(const volatile void* pointer) {
  if (pointer == nullptr) return;
  live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(pointer)));
}

bool install() { return __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0; }

}  // namespace

MemoryBound::MemoryBound(size_t input_size, size_t fixed_bytes, size_t per_input_byte) {
  static const bool installed = install();
  if (!installed) return;
  input_bytes = input_size;
  limit = static_cast<int64_t>(fixed_bytes + per_input_byte * input_size);
  start = live.load();
  armed = true;
}

MemoryBound::~MemoryBound() { armed = false; }
#else
MemoryBound::MemoryBound(size_t, size_t, size_t) {}
MemoryBound::~MemoryBound() = default;
#endif

}  // namespace tamsil_fuzz
