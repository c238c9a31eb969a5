// The frames around every exported function: the one place where internal
// results become C codes and log lines.
//
// - constructor_frame: writes null into the caller's handle variable first,
//   runs the body, and on success moves the new object to the heap and writes
//   its address. A null handle-variable pointer is NullPointerPassed.
// - method_frame: runs the body; a null handle is NullPointerPassed.
// - destroy_frame: a null handle variable (or pointer to it) is
//   NullPointerPassed without a log line; otherwise the object is destroyed
//   and the variable nulled, also after a fault. The body may report a failure
//   of its final work (Error), which is logged.
// - query_frame: returns the body's value, or the result type's default
//   after a fault (or for a null handle).
//
// A body error is logged as "Error in (NAME): " + its rendering and returns
// Error; an internal fault, or any other exception (std::bad_alloc among
// them), is logged as "Panic in (NAME): Any { .. }" and returns Panic. Both
// lines come from one log site, and only when level Error is enabled.
#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "common/error.hpp"
#include "common/result.hpp"
#include "tamsil.h"

namespace tamsil::capi {

// The frames' one log site. A line that cannot be formatted (out of memory)
// is dropped.
void log_error_line(const char* export_name, const tamsil::Error& error) noexcept;
void log_panic_line(const char* export_name) noexcept;

// Runs `body` (returning Status) under fault capture and turns the outcome
// into a code.
template <class Body>
::Error run_captured(const char* name, Body&& body) noexcept {
  try {
    Status status = body();
    if (status.ok()) return Error_Ok;
    log_error_line(name, status.error());
    return Error_Error;
  } catch (...) {
    log_panic_line(name);
    return Error_Panic;
  }
}

// `body` returns Result<std::unique_ptr<Handle>>.
template <class Handle, class Body>
::Error constructor_frame(const char* name, Handle** context, Body&& body) noexcept {
  if (context == nullptr) return Error_NullPointerPassed;
  *context = nullptr;
  return run_captured(name, [&]() -> Status {
    Result<std::unique_ptr<Handle>> made = body();
    if (!made.ok()) return std::move(made).error();
    *context = std::move(made).value().release();
    return ok_status();
  });
}

// `body` takes the handle by reference and returns Status.
template <class Handle, class Body>
::Error method_frame(const char* name, Handle* context, Body&& body) noexcept {
  if (context == nullptr) return Error_NullPointerPassed;
  return run_captured(name, [&]() -> Status { return body(*context); });
}

// `finish` takes the handle by reference and returns Status: the work that
// must happen before the object is freed (a writer's final flush). The object
// is freed and the variable nulled whatever `finish` does.
template <class Handle, class Finish>
::Error destroy_frame(const char* name, Handle** context, Finish&& finish) noexcept {
  if (context == nullptr || *context == nullptr) return Error_NullPointerPassed;
  std::unique_ptr<Handle> owned(*context);
  *context = nullptr;
  return run_captured(name, [&]() -> Status {
    Status status = finish(*owned);
    owned.reset();
    return status;
  });
}

template <class Handle>
::Error destroy_frame(const char* name, Handle** context) noexcept {
  return destroy_frame(name, context, [](Handle&) { return ok_status(); });
}

// `body` takes the handle by reference and returns R. On a fault the default
// `fallback` is returned.
template <class R, class Handle, class Body>
R query_frame(const char* name, Handle* context, R fallback, Body&& body) noexcept {
  static_assert(std::is_trivially_copyable_v<R>);
  if (context == nullptr) return fallback;
  try {
    return body(*context);
  } catch (...) {
    log_panic_line(name);
    return fallback;
  }
}

}  // namespace tamsil::capi
