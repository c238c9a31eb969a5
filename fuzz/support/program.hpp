// Program: the fuzz input read as a sequence of values, for the targets that
// turn bytes into calls. Every read succeeds: past the end of the input it
// gives zeros (and empty byte runs), and done() tells the caller to stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace tamsil_fuzz {

class Program {
 public:
  explicit Program(std::span<const uint8_t> input) : rest_(input) {}

  bool done() const { return rest_.empty(); }

  // The next sizeof(T) bytes as a T (missing bytes are zeros). Any bit
  // pattern is a valid T for the plain C structures of the interface.
  template <class T>
  T take() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memset(&value, 0, sizeof(T));
    const size_t n = std::min(sizeof(T), rest_.size());
    std::memcpy(&value, rest_.data(), n);
    rest_ = rest_.subspan(n);
    return value;
  }

  // `count` values of T, as take() gives them.
  template <class T>
  std::vector<T> take_array(size_t count) {
    std::vector<T> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) out.push_back(take<T>());
    return out;
  }

  // Up to `count` bytes, as many as are left.
  std::span<const uint8_t> take_bytes(size_t count) {
    const auto out = rest_.first(std::min(count, rest_.size()));
    rest_ = rest_.subspan(out.size());
    return out;
  }

 private:
  std::span<const uint8_t> rest_;
};

}  // namespace tamsil_fuzz
