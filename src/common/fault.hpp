// Internal faults: broken invariants of the library (an index out of range, a
// length check that must hold, a state that cannot occur). They are thrown as
// InternalFault by explicit checks, never left to undefined behaviour, and the
// C frame turns them into the Panic code. Bad input and I/O failures are not
// faults: they are Error values.
#pragma once

#include <exception>
#include <string>

namespace tamsil {

class InternalFault : public std::exception {
 public:
  explicit InternalFault(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

[[noreturn]] void internal_fault(std::string message);

}  // namespace tamsil

// Throws an InternalFault with `message` unless `condition` holds.
#define TAMSIL_CHECK(condition, message)                 \
  do {                                                   \
    if (!(condition)) ::tamsil::internal_fault(message); \
  } while (0)
