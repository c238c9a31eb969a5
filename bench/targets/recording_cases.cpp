// Recording: combined gaze of one user through the C interface into a file,
// flushed every 100,000 samples, against Snappy alone compressing the same
// chunks (one compression of the times and one of the data per flush, into a
// buffer kept from run to run): what any writer of this format must spend.
#include <snappy.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cases.hpp"
#include "gaze_series.hpp"
#include "measure.hpp"

namespace tamsil::bench {

namespace {

double compress_chunks(size_t samples, const std::vector<CombinedGaze>& chunk) {
  std::vector<int64_t> times(kFlushEvery);
  std::vector<char> out(snappy::MaxCompressedLength(kFlushEvery * sizeof(CombinedGaze)));
  const auto* data = reinterpret_cast<const char*>(chunk.data());
  size_t stored = 0;
  const double seconds = timed([&] {
    for (size_t first = 0; first < samples; first += kFlushEvery) {
      const size_t n = std::min(kFlushEvery, samples - first);
      for (size_t i = 0; i < n; ++i) times[i] = static_cast<int64_t>(first + i) * kFrameMicros;
      size_t length = 0;
      snappy::RawCompress(reinterpret_cast<const char*>(times.data()), n * 8, out.data(), &length);
      stored += length;
      snappy::RawCompress(data, n * sizeof(CombinedGaze), out.data(), &length);
      stored += length;
    }
  });
  if (stored == 0) fail("nothing compressed");
  return seconds;
}

struct Measured {
  double library_ns = 0.0;   // per sample
  double baseline_ns = 0.0;  // per sample
};

Measured measure(const Settings& settings, size_t samples, int runs,
                 const std::vector<CombinedGaze>& chunk) {
  const std::string path = settings.path("record.tamsil");
  // Each run writes a new file: the previous run's is removed before the
  // clock starts, so that no run pays for freeing another one's bytes.
  const Pair best = fastest_pair(
      runs,
      [&] {
        std::remove(path.c_str());
        return record_gaze_file(path, samples, chunk);
      },
      [&] { return compress_chunks(samples, chunk); });
  std::remove(path.c_str());
  const double n = static_cast<double>(samples);
  return Measured{best.library * 1e9 / n, best.baseline * 1e9 / n};
}

}  // namespace

void recording_cases(const Settings& settings, Table& table) {
  const std::vector<CombinedGaze> chunk = gaze_chunk();
  const size_t large = settings.quick ? 1'000'000 : 10'000'000;
  const std::string large_name = settings.quick ? "10^6" : "10^7";
  const Measured small = measure(settings, 10'000, settings.quick ? 20 : 100, chunk);
  const Measured big = measure(settings, large, 3, chunk);
  table.add(Row{"record " + large_name + " gaze samples (C interface, file)",
                "ns per sample from writer creation to destroy",
                "Snappy compression of the same chunks", Unit::Nanoseconds, big.library_ns,
                big.baseline_ns, Target::max_ratio(2.0), ""});
  const double floor_growth = big.baseline_ns / small.baseline_ns;
  table.add(Row{"record per sample, " + large_name + " against 10^4",
                "ns per sample at " + large_name, "ns per sample at 10^4", Unit::Nanoseconds,
                big.library_ns, small.library_ns, Target::max_ratio(1.5 * floor_growth),
                flatness_note(floor_growth, "compression")});
}

}  // namespace tamsil::bench
