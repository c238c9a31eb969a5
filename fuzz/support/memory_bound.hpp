// MemoryBound: the most heap one fuzz input may hold at once, as a finding.
//
// While a MemoryBound lives, every allocation is counted and the live heap
// grown since its construction is compared with
//   fixed_bytes + per_input_byte * input size;
// the first allocation that passes the bound prints the sizes and a stack
// trace and aborts, so that the fuzzer keeps the input as a crash. The bound
// is per input: a tiny input that makes the library hold a large buffer is
// caught even when the buffer stays far below a process-wide limit.
//
// Counting uses the sanitizer allocator's hooks and is only active in builds
// with AddressSanitizer; elsewhere a MemoryBound does nothing. One bound is
// armed at a time.
#pragma once

#include <cstddef>

namespace tamsil_fuzz {

class MemoryBound {
 public:
  MemoryBound(size_t input_size, size_t fixed_bytes, size_t per_input_byte);
  ~MemoryBound();
  MemoryBound(const MemoryBound&) = delete;
  MemoryBound& operator=(const MemoryBound&) = delete;
};

}  // namespace tamsil_fuzz
