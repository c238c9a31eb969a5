// radix_sort(items, scratch, key): sorts `items` by a key of kWords 64-bit
// words, the first the most significant, compared as unsigned numbers;
// key(item) gives them as a std::array<uint64_t, kWords>. The sort is
// stable: items of equal keys keep their order. `scratch` holds at least as
// many items as `items` and is overwritten; the result ends in `items`.
//
// A least-significant-digit radix sort of one byte per pass: its cost grows
// linearly with the number of items (a comparison sort's grows by n log n),
// and a pass whose byte is the same in every item (the high bytes of small
// numbers, a constant field) is skipped, so a key costs only the bytes in
// which the items differ. One sweep counts every byte of every key first.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "common/fault.hpp"

namespace tamsil {

template <size_t kWords, class T, class Key>
void radix_sort(std::span<T> items, std::span<T> scratch, const Key& key) {
  TAMSIL_CHECK(scratch.size() >= items.size(), "radix sort scratch smaller than its items");
  constexpr size_t kPasses = kWords * 8;
  const size_t n = items.size();
  if (n < 2) return;
  // counts[pass][byte]: pass p sorts by byte p % 8 of word kWords - 1 - p / 8.
  std::vector<std::array<size_t, 256>> counts(kPasses);
  const auto byte_of = [](const std::array<uint64_t, kWords>& words, size_t pass) {
    return static_cast<uint8_t>(words[kWords - 1 - pass / 8] >> (8 * (pass % 8)));
  };
  for (const T& item : items) {
    const std::array<uint64_t, kWords> words = key(item);
    for (size_t pass = 0; pass < kPasses; ++pass) ++counts[pass][byte_of(words, pass)];
  }
  T* from = items.data();
  T* to = scratch.data();
  for (size_t pass = 0; pass < kPasses; ++pass) {
    std::array<size_t, 256>& count = counts[pass];
    if (count[byte_of(key(from[0]), pass)] == n) continue;  // every item has this byte
    size_t start = 0;
    for (size_t& c : count) start += std::exchange(c, start);
    for (size_t i = 0; i < n; ++i) to[count[byte_of(key(from[i]), pass)]++] = from[i];
    std::swap(from, to);
  }
  if (from != items.data()) std::copy(from, from + n, items.data());
}

}  // namespace tamsil
