// OsStatus: the outcome of one operating-system call, as the platform layer
// reports it to the layers above: success, or a failure sorted into an
// OsErrorKind together with the OS's own code for it.
//
// An OsStatus is a small value (no text is made until error() is asked for),
// so the frequent "would block" of a non-blocking socket costs nothing.
// Callers decide by kind(); code() is only for the text. error() is the
// library's Error for a failure: an Os link whose message is the OS's
// description followed by " (os error N)", the code in decimal.
#pragma once

#include "common/error.hpp"

namespace tamsil::platform {

class [[nodiscard]] OsStatus {
 public:
  // Success.
  constexpr OsStatus() = default;

  // The failure the OS reported as `code`: an errno value on POSIX systems, a
  // Win32 or Windows Sockets error code on Windows. Code 0 is success.
  static OsStatus from_code(int code);
  // A failure of `kind` with the code this OS usually reports for it (used
  // where the library itself stands in for the OS, such as a closed handle).
  static OsStatus of(OsErrorKind kind);

  bool ok() const { return kind_ == OsErrorKind::None; }
  OsErrorKind kind() const { return kind_; }
  int code() const { return code_; }

  // The library's error for this failure; an ok status has no error to give.
  Error error() const;

 private:
  constexpr OsStatus(OsErrorKind kind, int code) : kind_(kind), code_(code) {}

  OsErrorKind kind_ = OsErrorKind::None;
  int code_ = 0;
};

// The same as OsStatus::of(kind).error(): the error of an OS failure of
// `kind`, for code that reports one without having called the OS.
Error os_error(OsErrorKind kind);

}  // namespace tamsil::platform
