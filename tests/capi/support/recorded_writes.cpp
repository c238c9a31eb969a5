/*
 * Turns the separate writes that Writes collected back into one byte string, passing each record
 * through a filter on the way, and puts such bytes into a file.
 */
#include "capi/support/recorded_writes.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace tamsil_test {

std::vector<uint8_t> rewrite(const std::function<bool(uint8_t, std::vector<uint8_t>&)>& keep) {
  const std::vector<std::vector<uint8_t>>& w = Writes::calls;
  std::vector<uint8_t> out;
  EXPECT_GE(w.size(), 4u);
  for (size_t i = 0; i < 4 && i < w.size(); ++i) out.insert(out.end(), w[i].begin(), w[i].end());
  // Works by write boundaries, so Writes::calls must hold exactly one finished recording.
  for (size_t i = 4; i + 1 < w.size();) {
    EXPECT_EQ(w[i].size(), 1u);
    EXPECT_EQ(w[i + 1].size(), 4u);
    uint32_t length = 0;
    std::memcpy(&length, w[i + 1].data(), 4);
    std::vector<uint8_t> body;
    if (length > 0 && i + 2 < w.size()) body = w[i + 2];
    EXPECT_EQ(body.size(), length);
    const uint8_t kind = w[i][0];
    // The recorded length goes out unchanged: keep may alter bytes in place, but a body of another
    // size would no longer match it.
    const std::vector<uint8_t> length_bytes = w[i + 1];
    i += length > 0 ? 3 : 2;
    if (!keep(kind, body)) continue;
    out.push_back(kind);
    out.insert(out.end(), length_bytes.begin(), length_bytes.end());
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tamsil_test
