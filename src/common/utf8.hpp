// UTF-8 validation of caller texts.
#pragma once

#include <string_view>

namespace tamsil {

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates, no
// code point above U+10FFFF, no stray or truncated sequences.
bool is_valid_utf8(std::string_view text);

}  // namespace tamsil
