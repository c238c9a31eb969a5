// The layout table of header_layout.h, checked by the C++ compiler, which
// also requires every structure to be trivially copyable and standard-layout
// (so that it crosses the C boundary by value as C returns it). Everything
// here happens at compile time: this file holds no test of its own, and
// header_c11.c compiles the same table as C11.
#include <cstddef>
#include <type_traits>

#define TAMSIL_ABI_STRUCT(T, size)                            \
  static_assert(sizeof(T) == (size), #T " size");             \
  static_assert(std::is_trivially_copyable_v<T>, #T " copy"); \
  static_assert(std::is_standard_layout_v<T>, #T " layout")
#define TAMSIL_ABI_FIELD(T, field, offset) \
  static_assert(offsetof(T, field) == (offset), #T "." #field " offset")
#define TAMSIL_ABI_ASSERT(condition, text) static_assert(condition, text)

#include "capi/header_layout.h"
