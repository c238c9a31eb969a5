// Reading: one world_reader_read_incremental over a combined-gaze recording
// against Snappy alone decompressing the same arrays, each into memory of
// its own that stays allocated until all are done (as the reader keeps what
// it decoded); the per-sample cost from small to large; and the reader's
// memory, measured in a process of its own, against the decoded data (8
// bytes of time and 24 of gaze per sample).
#include <snappy.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cases.hpp"
#include "gaze_series.hpp"
#include "measure.hpp"
#include "reader_session.hpp"

namespace tamsil::bench {

namespace {

constexpr double kDecodedPerSample = 8 + sizeof(CombinedGaze);

// The pointer list is reserved before the clock starts and the buffers are freed after it stops,
// so the time covers allocation, first touch of the memory and decompression.
double decompress_fresh(const StoredArrays& stored) {
  std::vector<std::unique_ptr<char[]>> kept;
  kept.reserve(stored.arrays.size());
  const double seconds = timed([&] {
    for (const StoredArray& array : stored.arrays) {
      // new char[] leaves the bytes unset; std::make_unique<char[]> would zero them first and slow
      // the baseline.
      kept.emplace_back(new char[array.length]);
      if (!snappy::RawUncompress(array.compressed.data(), array.compressed.size(),
                                 kept.back().get())) {
        fail("baseline decompression failed");
      }
    }
  });
  return seconds;
}

struct Measured {
  double library_ns = 0.0;
  double baseline_ns = 0.0;
};

Measured measure(const std::string& path, size_t samples, int runs) {
  const StoredArrays stored = stored_arrays(path);
  // The count is the divisor of both figures, so a file with another number of samples would skew
  // them.
  if (stored.samples != samples) fail("unexpected sample count in " + path);
  const Pair best = fastest_pair(
      runs,
      [&] {
        // A new reader for each run makes it read the file from the start; opening and destroying
        // it stay outside the time that read() returns.
        ReaderSession session(path);
        return session.read();
      },
      [&] { return decompress_fresh(stored); });
  const double n = static_cast<double>(samples);
  return Measured{best.library * 1e9 / n, best.baseline * 1e9 / n};
}

struct ReadMemory {
  double peak = 0.0;  // bytes above the resident set before the read
  double held = 0.0;
};

// Runs this program again with --read-memory and takes its two figures from a file, since the
// resident set here already carries earlier work. The order in the file, peak then held, has to
// match print_read_memory.
ReadMemory read_memory_in_child(const Settings& settings, const std::string& path) {
  const std::string out = settings.path("read-memory.txt");
  const std::string command =
      "'" + settings.self + "' --read-memory '" + path + "' > '" + out + "'";
  if (std::system(command.c_str()) != 0) fail("the memory measurement failed: " + command);
  std::ifstream in(out);
  ReadMemory memory;
  in >> memory.peak >> memory.held;
  // The stream keeps its failed state after the file is gone, so an empty or malformed output is
  // still caught below.
  std::remove(out.c_str());
  if (!in) fail("no memory figures from " + command);
  return memory;
}

}  // namespace

int print_read_memory(const std::string& path) {
  ReaderSession session(path);
  // The session is opened before the first reading, so its own cost isn't counted, and the peak is
  // restarted so that an earlier high point can't pass for the read's.
  reset_peak_memory();
  const Memory before = memory_now();
  session.read();
  const Memory after = memory_now();
  std::printf("%llu %llu\n", static_cast<unsigned long long>(after.peak - before.resident),
              static_cast<unsigned long long>(after.resident - before.resident));
  return 0;
}

void reading_cases(const Settings& settings, Table& table) {
  const std::vector<CombinedGaze> chunk = gaze_chunk();
  const size_t large = settings.quick ? 1'000'000 : 10'000'000;
  const std::string large_name = settings.quick ? "10^6" : "10^7";
  const std::string small_path = settings.path("read-small.tamsil");
  const std::string large_path = settings.path("read-large.tamsil");
  record_gaze_file(small_path, 10'000, chunk);
  record_gaze_file(large_path, large, chunk);

  const Measured small = measure(small_path, 10'000, settings.quick ? 20 : 100);
  const Measured big = measure(large_path, large, 3);
  // The child opens the large file itself, so the file can be removed only after this call.
  const ReadMemory memory = read_memory_in_child(settings, large_path);
  std::remove(small_path.c_str());
  std::remove(large_path.c_str());

  const double decoded = kDecodedPerSample * static_cast<double>(large);
  table.add(Row{"read " + large_name + " gaze samples (read_incremental)",
                "ns per sample of world_reader_read_incremental",
                "Snappy decompression of the same arrays into fresh memory", Unit::Nanoseconds,
                big.library_ns, big.baseline_ns, Target::max_ratio(2.0), ""});
  // Snappy alone may also cost more per sample on a large file, so the target scales with that
  // growth: from 2 ns to 3 ns is a growth of 1.5 and allows the reader a ratio of 2.25.
  const double floor_growth = big.baseline_ns / small.baseline_ns;
  table.add(Row{"read per sample, " + large_name + " against 10^4",
                "ns per sample at " + large_name, "ns per sample at 10^4", Unit::Nanoseconds,
                big.library_ns, small.library_ns, Target::max_ratio(1.5 * floor_growth),
                flatness_note(floor_growth, "decompression")});
  // For 10^7 samples the decoded data is 320 MB, so the ratio of 1.2 allows a peak of 384 MB.
  table.add(Row{"reader peak memory, " + large_name + " gaze samples",
                "peak resident set during the read, above the one before",
                "the decoded data (32 bytes per sample)", Unit::Megabytes, memory.peak / 1e6,
                decoded / 1e6, Target::max_ratio(1.2), ""});
  table.add(Row{"reader memory held per sample, " + large_name,
                "resident set after the read, above the one before, per sample",
                "the decoded data per sample", Unit::BytesPerSample,
                memory.held / static_cast<double>(large), kDecodedPerSample, Target::none(), ""});
}

}  // namespace tamsil::bench
