// UTF-8 <-> UTF-16 for the wide Windows API (internal to the Windows
// platform code). Every string of the library is UTF-8; Windows takes file
// names and gives its messages in UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "platform/os_status.hpp"

namespace tamsil::platform {

// `path` as UTF-16: InvalidArgument for a NUL byte or a text that is not
// valid UTF-8.
OsStatus wide_path(std::string_view path, std::wstring* out);

// `text` as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string narrow_text(std::wstring_view text);

}  // namespace tamsil::platform
