/*
 * Sorts raw OS codes into kinds and back by searching the one table that os_codes() supplies, and
 * turns a failure into the library's Error with the OS's text.
 */
#include "platform/os_status.hpp"

#include <string>

#include "common/fault.hpp"
#include "platform/os_codes.hpp"

namespace tamsil::platform {

OsStatus OsStatus::from_code(int code) {
  if (code == 0) return OsStatus();
  for (const OsCode& entry : os_codes()) {
    if (entry.code == code) return OsStatus(entry.kind, code);
  }
  return OsStatus(OsErrorKind::Other, code);
}

OsStatus OsStatus::of(OsErrorKind kind) {
  if (kind == OsErrorKind::None) return OsStatus();
  for (const OsCode& entry : os_codes()) {
    // The first match wins, so the table's order picks the code: with the POSIX table, WouldBlock
    // gives EAGAIN.
    if (entry.kind == kind) return OsStatus(kind, entry.code);
  }
  // Only a kind without any code of this OS (an internal fault) lands here.
  return OsStatus(kind, -1);
}

Error OsStatus::error() const {
  // Callers test ok() first: success has no failure to describe.
  TAMSIL_CHECK(!ok(), "an OS call that succeeded has no error");
  std::string text = os_text(code_);
  text += " (os error " + std::to_string(code_) + ")";
  return Error::os(kind_, std::move(text));
}

Error os_error(OsErrorKind kind) { return OsStatus::of(kind).error(); }

}  // namespace tamsil::platform
