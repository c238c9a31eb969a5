// Little-endian loads and stores of fixed-width unsigned integers at a byte
// pointer, whatever the host's byte order. The pointer needs no alignment;
// the caller guarantees that sizeof(T) bytes are there.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tamsil {

template <class T>
inline void store_le(uint8_t* out, T value) {
  static_assert(std::is_unsigned_v<T>);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &value, sizeof(T));
  } else {
    for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

template <class T>
inline T load_le(const uint8_t* in) {
  static_assert(std::is_unsigned_v<T>);
  T value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, in, sizeof(T));
  } else {
    value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(T{in[i]} << (8 * i));
  }
  return value;
}

}  // namespace tamsil
