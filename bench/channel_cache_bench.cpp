// Throughput of the channel cache: ingesting data items of combined gaze
// (24-byte slots, decoded by the record codec) as whole array records and as
// one-sample block runs, and the range lookup over a stored track.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/channel_table.hpp"
#include "core/record_codecs.hpp"
#include "stream/replay/channel_cache.hpp"

namespace tamsil {
namespace {

struct GazeTraits {
  using Record = CombinedGaze;
  static constexpr uint16_t kSlotSize = channel_of<CombinedGaze>().slot;
  static Status decode(std::span<const uint8_t> slot, CombinedGaze& out) {
    return decode_record_into(slot, out);
  }
};

using GazeCache = Cache<GazeTraits>;

const TrackHandle kHandle = make_handle(1, GazeTraits::kSlotSize);

std::vector<uint8_t> encoded(size_t samples) {
  std::vector<uint8_t> bytes(samples * GazeTraits::kSlotSize);
  CombinedGaze gaze{};
  gaze.gaze.direction = {0.0f, 0.0f, 1.0f};
  for (size_t i = 0; i < samples; ++i) {
    gaze.gaze.origin.x = static_cast<float>(i);
    (void)encode_record(
        gaze, std::span<uint8_t>(bytes).subspan(i * GazeTraits::kSlotSize, GazeTraits::kSlotSize));
  }
  return bytes;
}

std::vector<int64_t> times(size_t samples, int64_t from) {
  std::vector<int64_t> out(samples);
  for (size_t i = 0; i < samples; ++i) out[i] = from + static_cast<int64_t>(i) * 11'111;
  return out;
}

void open_track(GazeCache& cache) {
  (void)cache.ingest(DescriptorItem{"gaze", "combined", 0, 1, kHandle, 0});
}

// Items of `per_item` samples, 100,000 samples per iteration.
void BM_Ingest(benchmark::State& state) {
  const size_t per_item = static_cast<size_t>(state.range(0));
  constexpr size_t kSamples = 100'000;
  const std::vector<uint8_t> bytes = encoded(per_item);
  const std::vector<int64_t> stamps = times(per_item, 0);
  for (auto _ : state) {
    GazeCache cache("gaze", "combined");
    open_track(cache);
    for (size_t done = 0; done < kSamples; done += per_item) {
      if (!cache.ingest(DataItem{stamps, bytes, kHandle}).ok()) state.SkipWithError("ingest");
    }
    benchmark::DoNotOptimize(cache.track_count());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * kSamples * GazeTraits::kSlotSize));
}
BENCHMARK(BM_Ingest)->Arg(1)->Arg(64)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One range lookup of a 10-sample window in a track of 1,000,000 samples.
void BM_Range(benchmark::State& state) {
  constexpr size_t kSamples = 1'000'000;
  GazeCache cache("gaze", "combined");
  open_track(cache);
  const std::vector<uint8_t> bytes = encoded(kSamples);
  const std::vector<int64_t> stamps = times(kSamples, 0);
  (void)cache.ingest(DataItem{stamps, bytes, kHandle});
  int64_t first = 0;
  for (auto _ : state) {
    const auto part = cache.track_for(0, 1)[0].range(first, first + 9 * 11'111);
    benchmark::DoNotOptimize(part.size());
    first = (first + 7'777'777) % stamps.back();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Range);

}  // namespace
}  // namespace tamsil

BENCHMARK_MAIN();
