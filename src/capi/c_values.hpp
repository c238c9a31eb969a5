// Conversions of the C interface's value types: strings, slices and options.
//
// - c_string: the common string rule. A null pointer or bytes that are not
//   valid UTF-8 fail with one fixed message; the view points into the
//   caller's memory and is valid during the call only.
// - input_span: a caller's slice as a span; a null data pointer means empty,
//   whatever len says.
// - some / none: optional values (the value, then the presence byte).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/result.hpp"
#include "tamsil.h"

namespace tamsil::capi {

inline constexpr std::string_view kInvalidStringMessage =
    "The string passed is null or not valid UTF-8.";

Result<std::string_view> c_string(const char* text);

// Generic-track samples: a null buffer for a non-empty series of times, and a
// series whose bytes do not fit the address space.
inline constexpr std::string_view kNoGenericData = "No data passed for the given time stamps";
inline constexpr std::string_view kGenericDataTooLarge = "Sample data exceeds the address space";

// A recorded label is handed out as a C string only when its bytes are one:
// the last byte, and only that one, is the NUL.
inline constexpr std::string_view kLabelNotAscii = "Recorded label must be ASCII";
// A call on a reader from inside its own error callback.
inline constexpr std::string_view kReaderInCallback =
    "The reader was called from its own error callback; it takes no call until the callback "
    "returns";

// Likewise a recorded track name, whose bytes must hold no NUL.
inline constexpr std::string_view kTrackNameNotAscii = "Vorlin IDs are ASCII";

inline bool is_c_string(std::span<const uint8_t> label) {
  return !label.empty() && label.back() == 0 &&
         std::memchr(label.data(), 0, label.size() - 1) == nullptr;
}

template <class Slice>
auto input_span(const Slice& slice) {
  using T = std::remove_const_t<std::remove_pointer_t<decltype(slice.data)>>;
  if (slice.data == nullptr) return std::span<const T>();
  return std::span<const T>(slice.data, static_cast<size_t>(slice.len));
}

template <class Option, class T>
Option some(const T& value) {
  Option out{};
  out.t = value;
  out.is_some = 1;
  return out;
}

template <class Option>
Option none() {
  return Option{};
}

}  // namespace tamsil::capi
