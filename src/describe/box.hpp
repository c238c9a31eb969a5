// Box<T>: a heap-held T with value semantics, for the recursive members of the
// description records (a pointer's pointee, a field's type).
//
// Copying a Box copies the T it holds (a deep copy: no two boxes share), and
// two boxes compare as the values they hold. A moved-from Box is empty; using
// the value of an empty Box is an internal fault, never undefined behaviour.
// The comparison returns std::strong_ordering explicitly, so that records that
// contain themselves through a Box can default their own comparisons.
#pragma once

#include <compare>
#include <memory>
#include <utility>

#include "common/fault.hpp"

namespace tamsil::describe {

template <class T>
class Box {
 public:
  Box(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit by design
  Box(const Box& other) : value_(std::make_unique<T>(*other)) {}
  Box(Box&& other) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) value_ = std::make_unique<T>(*other);
    return *this;
  }
  Box& operator=(Box&& other) noexcept = default;
  ~Box() = default;

  const T& operator*() const { return checked(); }
  T& operator*() { return checked(); }
  const T* operator->() const { return &checked(); }
  T* operator->() { return &checked(); }

  friend bool operator==(const Box& a, const Box& b) { return *a == *b; }
  friend std::strong_ordering operator<=>(const Box& a, const Box& b) { return *a <=> *b; }

 private:
  T& checked() const {
    TAMSIL_CHECK(value_ != nullptr, "Box: value of a moved-from box");
    return *value_;
  }

  std::unique_ptr<T> value_;
};

}  // namespace tamsil::describe
