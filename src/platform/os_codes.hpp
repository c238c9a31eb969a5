// The two facts about OS error codes that each platform supplies to the
// shared OsStatus code (os_status.cpp): which kind each code is, and the OS's
// text for a code. Only the platform layer includes this header.
#pragma once

#include <span>
#include <string>

#include "common/error.hpp"

namespace tamsil::platform {

struct OsCode {
  int code;
  OsErrorKind kind;
};

// Every code the library tells apart. A code not listed is OsErrorKind::Other.
// The first entry of each kind is the code OsStatus::of() gives it.
std::span<const OsCode> os_codes();

// The OS's own description of `code`, without a line break at its end.
std::string os_text(int code);

}  // namespace tamsil::platform
