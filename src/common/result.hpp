// Result<T>: either a value or an Error, returned by every fallible internal
// operation. Result<void> (alias Status) carries only the error.
//
//   Result<Header> read_header(Source& source);
//   auto header = TAMSIL_TRY(read_header(source));   // returns the error on failure
//
// TAMSIL_TRY is an expression (a GNU statement expression, supported by g++
// and clang): it yields the value and returns the error from the enclosing
// function, which must itself return a Result.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/error.hpp"
#include "common/fault.hpp"

namespace tamsil {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(checked()); }
  const T& value() const& { return std::get<0>(checked()); }
  T&& value() && { return std::get<0>(std::move(checked())); }

  const Error& error() const& { return std::get<1>(checked_error()); }
  Error&& error() && { return std::get<1>(std::move(checked_error())); }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, Error>& checked() {
    if (!ok()) internal_fault("Result: value of an error");
    return v_;
  }
  const std::variant<T, Error>& checked() const {
    if (!ok()) internal_fault("Result: value of an error");
    return v_;
  }
  std::variant<T, Error>& checked_error() {
    if (ok()) internal_fault("Result: error of a value");
    return v_;
  }
  const std::variant<T, Error>& checked_error() const {
    if (ok()) internal_fault("Result: error of a value");
    return v_;
  }

  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  void value() const {
    if (!ok()) internal_fault("Result: value of an error");
  }

  const Error& error() const& {
    if (ok()) internal_fault("Result: error of a value");
    return *error_;
  }
  Error&& error() && {
    if (ok()) internal_fault("Result: error of a value");
    return std::move(*error_);
  }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Status ok_status() { return Status(); }

}  // namespace tamsil

// Evaluates `expr` (a Result); on error returns the error from the enclosing
// function, otherwise yields the value.
#define TAMSIL_TRY(expr)                            \
  ({                                                \
    auto&& tamsil_try_result_ = (expr);             \
    if (!tamsil_try_result_.ok()) {                 \
      return std::move(tamsil_try_result_).error(); \
    }                                               \
    std::move(tamsil_try_result_).value();          \
  })

// Like TAMSIL_TRY, but first puts `text` in front of the error's chain.
#define TAMSIL_TRY_CONTEXT(expr, text)                            \
  ({                                                              \
    auto&& tamsil_try_result_ = (expr);                           \
    if (!tamsil_try_result_.ok()) {                               \
      return std::move(tamsil_try_result_).error().context(text); \
    }                                                             \
    std::move(tamsil_try_result_).value();                        \
  })
