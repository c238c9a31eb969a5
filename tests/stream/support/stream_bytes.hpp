// Test helpers that take a written stream apart without the library's readers.
#pragma once

#include <gtest/gtest.h>
#include <snappy.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "stream/endian.hpp"

namespace tamsil::testing {

struct RawRecord {
  uint8_t kind;
  std::vector<uint8_t> body;
};

// The records of `bytes` from `offset` on. A record cut short fails the test.
inline std::vector<RawRecord> split_records(std::span<const uint8_t> bytes, size_t offset = 0) {
  std::vector<RawRecord> records;
  while (offset < bytes.size()) {
    EXPECT_LE(offset + 5, bytes.size()) << "record header cut short at " << offset;
    if (offset + 5 > bytes.size()) break;
    const uint32_t length = load_le<uint32_t>(bytes.data() + offset + 1);
    EXPECT_LE(offset + 5 + length, bytes.size()) << "record body cut short at " << offset;
    if (offset + 5 + length > bytes.size()) break;
    records.push_back(RawRecord{bytes[offset],
                                {bytes.begin() + static_cast<ptrdiff_t>(offset + 5),
                                 bytes.begin() + static_cast<ptrdiff_t>(offset + 5 + length)}});
    offset += 5 + length;
  }
  return records;
}

// The raw Snappy decompression of `bytes`; a malformed input fails the test.
inline std::vector<uint8_t> uncompress(std::span<const uint8_t> bytes) {
  std::string out;
  EXPECT_TRUE(snappy::Uncompress(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &out));
  return std::vector<uint8_t>(out.begin(), out.end());
}

inline std::span<const uint8_t> sub(const std::vector<uint8_t>& bytes, size_t offset,
                                    size_t length) {
  return std::span<const uint8_t>(bytes).subspan(offset, length);
}

}  // namespace tamsil::testing
