/*
 * Writes gaze recordings through the C interface under a timer, and reads the stored compressed
 * arrays back out of such a file without using the library's reader. The parser walks the records
 * by their length fields, so it depends on the exact byte layout of the framing and of the array
 * record header.
 */
#include "gaze_series.hpp"

#include <cstring>
#include <fstream>
#include <iterator>

#include "../gaze_walk.hpp"
#include "measure.hpp"

namespace tamsil::bench {

std::vector<CombinedGaze> gaze_chunk() { return wandering_gaze(kFlushEvery); }

double record_gaze_file(const std::string& path, size_t samples,
                        const std::vector<CombinedGaze>& chunk) {
  return timed([&] {
    WorldWriter* writer = nullptr;
    check(world_writer_from_uri(&writer, path.c_str()), "world_writer_from_uri");
    for (size_t i = 0; i < samples; ++i) {
      const UserAtTime at{kUser, static_cast<int64_t>(i) * kFrameMicros};
      check(world_writer_gaze_combined(writer, at, &chunk[i % kFlushEvery]),
            "world_writer_gaze_combined");
      // Testing i + 1 flushes after each full chunk: 250,000 samples flush at 100,000 and 200,000,
      // and the last 50,000 are left to the destroy, which is timed as well.
      if ((i + 1) % kFlushEvery == 0) check(world_writer_flush(writer), "world_writer_flush");
    }
    check(world_writer_destroy(&writer), "world_writer_destroy");
  });
}

namespace {

// Copies the bytes because record fields can start at unaligned offsets.
uint32_t u32_at(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

}  // namespace

StoredArrays stored_arrays(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  StoredArrays out;
  size_t at = 16;  // the two header words
  while (at + 5 <= bytes.size()) {
    const uint8_t kind = static_cast<uint8_t>(bytes[at]);
    const uint32_t length = u32_at(bytes, at + 1);
    const size_t body = at + 5;
    if (body + length > bytes.size()) fail("recording cut inside a record: " + path);
    if (kind == 1) {  // an array record: header, times, data
      // The low 16 bits of the handle word hold the size of one sample.
      const uint16_t size_of = static_cast<uint16_t>(u32_at(bytes, body) & 0xFFFF);
      const uint32_t count = u32_at(bytes, body + 8);
      const uint32_t t = u32_at(bytes, body + 28);
      const uint32_t d = u32_at(bytes, body + 32);
      out.arrays.push_back(StoredArray{bytes.substr(body + 36, t), size_t{count} * 8});
      out.arrays.push_back(StoredArray{bytes.substr(body + 36 + t, d), size_t{count} * size_of});
      out.samples += count;
    }
    // The length field alone leads to the next record, so records of other kinds are skipped
    // unparsed.
    at = body + length;
  }
  return out;
}

}  // namespace tamsil::bench
