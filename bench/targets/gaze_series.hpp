// Combined-gaze samples as an eye tracker delivers them at 90 Hz: a ray that
// wanders slowly. The recording cases store them through the C interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tamsil.h"

namespace tamsil::bench {

inline constexpr int64_t kFrameMicros = 11'111;  // 90 Hz
inline constexpr size_t kFlushEvery = 100'000;
inline constexpr uint64_t kUser = 1;

// kFlushEvery samples, repeated by the recordings.
std::vector<CombinedGaze> gaze_chunk();

// Records `samples` samples of one user into a new file at `path` through the
// C interface (time stamps 0, kFrameMicros, ...), with a flush after every
// kFlushEvery samples; returns the seconds from the writer's creation to the
// end of its destroy.
double record_gaze_file(const std::string& path, size_t samples,
                        const std::vector<CombinedGaze>& chunk);

// The compressed arrays of a recording's array records, as stored.
struct StoredArray {
  std::string compressed;  // the stored bytes
  size_t length = 0;       // what they decompress to
};

struct StoredArrays {
  std::vector<StoredArray> arrays;  // times and data of each array record, in order
  uint64_t samples = 0;
};

// Parses the file's framing and returns the arrays of its array records.
StoredArrays stored_arrays(const std::string& path);

}  // namespace tamsil::bench
