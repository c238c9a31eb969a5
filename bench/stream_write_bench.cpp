// Throughput of the record writers once their pool is warm: one array record
// of a track's samples, and one compressed block of interleaved tracks.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "stream/format/array_record.hpp"
#include "stream/format/compressed_block.hpp"

namespace tamsil {
namespace {

// Counts the bytes it is handed and keeps none of them.
class CountingSink final : public ByteSink {
 public:
  size_t bytes = 0;

 protected:
  Status do_write(std::span<const uint8_t> data) override {
    bytes += data.size();
    return ok_status();
  }
  Status do_flush() override { return ok_status(); }
};

std::vector<uint8_t> gaze_like_data(size_t samples, size_t size_of) {
  std::mt19937 random(1);
  std::vector<uint8_t> data(samples * size_of);
  // Slowly changing floats compress the way recorded poses and rays do.
  for (size_t i = 0; i < data.size(); ++i) {
    data[i] = (i % 4 == 3) ? 0x3F : static_cast<uint8_t>(random() % 4);
  }
  return data;
}

void BM_ArrayRecord(benchmark::State& state) {
  const size_t samples = static_cast<size_t>(state.range(0));
  const TrackHandle handle = make_handle(1, 24);
  const std::vector<uint8_t> data = gaze_like_data(samples, 24);
  std::vector<int64_t> times(samples);
  for (size_t i = 0; i < samples; ++i) times[i] = static_cast<int64_t>(i) * 11'111;
  CountingSink sink;
  BufferPool<uint8_t> pool;
  for (auto _ : state) {
    if (!write_array_record(sink, pool, handle, data, times).ok()) state.SkipWithError("failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (data.size() + samples * 8)));
  state.counters["ratio"] = static_cast<double>(state.iterations() * (data.size() + samples * 8)) /
                            static_cast<double>(sink.bytes);
}
BENCHMARK(BM_ArrayRecord)->Arg(90)->Arg(10'000)->Arg(1'000'000);

void BM_CompressedBlock(benchmark::State& state) {
  const size_t tracks = static_cast<size_t>(state.range(0));
  const size_t per_track = 10;
  std::vector<TrackHandle> keys;
  std::vector<int64_t> times;
  for (uint32_t t = 0; t < tracks; ++t) {
    for (size_t i = 0; i < per_track; ++i) {
      keys.push_back(make_handle(t + 1, 24));
      times.push_back(static_cast<int64_t>(i) * 11'111);
    }
  }
  const std::vector<uint8_t> data = gaze_like_data(keys.size(), 24);
  CountingSink sink;
  BufferPool<uint8_t> pool;
  for (auto _ : state) {
    if (!write_compressed_blocks(sink, pool, keys, times, data).ok()) {
      state.SkipWithError("failed");
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_CompressedBlock)->Arg(1)->Arg(20)->Arg(1000);

}  // namespace
}  // namespace tamsil

BENCHMARK_MAIN();
