// The storing path of the world recorder against Snappy alone.
//
// 10 million combined-gaze samples of one user go through the recorder into
// an in-memory sink, with a flush every 100,000 samples. In the same run the
// same bytes are compressed by Snappy alone, one compression of the times and
// one of the data per flush: what any writer of this format must spend. The
// counters report the recorder's samples per second and the ratio of its time
// to Snappy's.
#include <benchmark/benchmark.h>
#include <snappy.h>

#include <chrono>
#include <vector>

#include "core/world_recorder.hpp"
#include "gaze_walk.hpp"
#include "stream/endian.hpp"

namespace tamsil {
namespace {

constexpr size_t kSamples = 10'000'000;
constexpr size_t kFlushEvery = 100'000;
constexpr int64_t kStep = 11'111;  // 90 Hz in microseconds
constexpr uint64_t kUser = 1;

// Keeps every byte it is handed, in one growing buffer.
class InMemorySink final : public ByteSink {
 public:
  explicit InMemorySink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

 protected:
  Status do_write(std::span<const uint8_t> data) override {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return ok_status();
  }
  Status do_flush() override { return ok_status(); }

 private:
  std::vector<uint8_t>& bytes_;
};

// One flush's worth of gaze.
std::vector<CombinedGaze> gaze_chunk() { return bench::wandering_gaze(kFlushEvery); }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Snappy alone over the chunks the recorder flushes.
double snappy_seconds(const std::vector<CombinedGaze>& chunk, std::vector<int64_t>& times,
                      std::string& out) {
  static_assert(sizeof(CombinedGaze) == 24);
  const auto* data = reinterpret_cast<const char*>(chunk.data());
  double total = 0.0;
  for (size_t first = 0; first < kSamples; first += kFlushEvery) {
    for (size_t i = 0; i < kFlushEvery; ++i) times[i] = static_cast<int64_t>(first + i) * kStep;
    const auto start = std::chrono::steady_clock::now();
    snappy::Compress(reinterpret_cast<const char*>(times.data()), times.size() * 8, &out);
    benchmark::DoNotOptimize(out.data());
    snappy::Compress(data, chunk.size() * sizeof(CombinedGaze), &out);
    benchmark::DoNotOptimize(out.data());
    total += seconds_since(start);
  }
  return total;
}

void BM_WorldRecorderCombinedGaze(benchmark::State& state) {
  const std::vector<CombinedGaze> chunk = gaze_chunk();
  std::vector<uint8_t> sink_bytes;
  std::vector<int64_t> times(kFlushEvery);
  std::string compressed;
  double recorder_total = 0.0;
  double snappy_total = 0.0;
  size_t stored = 0;
  for (auto _ : state) {
    sink_bytes.clear();
    auto recorder =
        WorldRecorder::create(std::make_unique<InMemorySink>(sink_bytes), storage_profile())
            .value();
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < kSamples; ++i) {
      const UserAtTime at{kUser, static_cast<int64_t>(i) * kStep};
      if (!recorder->record(at, chunk[i % kFlushEvery]).ok()) state.SkipWithError("record failed");
      if ((i + 1) % kFlushEvery == 0 && !recorder->flush().ok())
        state.SkipWithError("flush failed");
    }
    const double elapsed = seconds_since(start);
    state.SetIterationTime(elapsed);
    recorder_total += elapsed;
    if (!recorder->close().ok()) state.SkipWithError("close failed");
    stored = sink_bytes.size();
    snappy_total += snappy_seconds(chunk, times, compressed);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["samples_per_second"] =
      benchmark::Counter(static_cast<double>(kSamples) * iterations / recorder_total);
  state.counters["snappy_samples_per_second"] =
      benchmark::Counter(static_cast<double>(kSamples) * iterations / snappy_total);
  state.counters["ratio"] = recorder_total / snappy_total;
  state.counters["stored_bytes_per_sample"] =
      static_cast<double>(stored) / static_cast<double>(kSamples);
}
BENCHMARK(BM_WorldRecorderCombinedGaze)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace tamsil

BENCHMARK_MAIN();
