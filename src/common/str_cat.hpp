// cat(a, b, ...): the texts of its arguments, concatenated. Integers (8-bit
// ones included) and enumerations are written in decimal, `char` as itself;
// used for messages and log lines.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace tamsil {

namespace detail {

template <class T>
void append_text(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, char>) {
    out += value;
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(value);
  } else if constexpr (std::is_enum_v<T>) {
    out += std::to_string(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out += std::string_view(value);
  } else {
    std::ostringstream stream;
    stream << value;
    out += stream.str();
  }
}

}  // namespace detail

template <class... Args>
std::string cat(const Args&... args) {
  std::string out;
  (detail::append_text(out, args), ...);
  return out;
}

}  // namespace tamsil
