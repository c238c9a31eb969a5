// Little-endian encoding of fixed-width integers, the byte order of every
// integer in the stream format. The functions work on any host byte order and
// never read or write beyond the bytes of the one value they handle.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace tamsil {

// Writes `value` into out[0 .. sizeof(T)).
template <class T>
inline void store_le(uint8_t* out, T value) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  U bits = static_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) {
    out[i] = static_cast<uint8_t>(bits & 0xFFu);
    if constexpr (sizeof(T) > 1) bits = static_cast<U>(bits >> 8);
  }
}

// Reads a T from in[0 .. sizeof(T)).
template <class T>
inline T load_le(const uint8_t* in) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  U bits = 0;
  for (size_t i = sizeof(T); i-- > 0;) {
    if constexpr (sizeof(T) > 1) bits = static_cast<U>(bits << 8);
    bits = static_cast<U>(bits | in[i]);
  }
  return static_cast<T>(bits);
}

// Appends the sizeof(T) bytes of `value` to `out`.
template <class T>
inline void append_le(std::vector<uint8_t>& out, T value) {
  uint8_t bytes[sizeof(T)];
  store_le(bytes, value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The bytes of integers in memory, which are their little-endian encoding on
// the little-endian hosts this library is built for.
template <class T>
inline std::span<const uint8_t> as_le_bytes(std::span<const T> values) {
  static_assert(std::endian::native == std::endian::little, "little-endian hosts only");
  static_assert(std::is_integral_v<T>);
  return {reinterpret_cast<const uint8_t*>(values.data()), values.size_bytes()};
}

}  // namespace tamsil
