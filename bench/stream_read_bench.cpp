// Throughput of the single replay: a reading pass with a handler over array
// records and over compressed blocks (every array decompressed), a pass
// without a handler (headers only), and repeated range queries, which hit the
// ChunkLru after their first run.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "stream/format/array_record.hpp"
#include "stream/format/compressed_block.hpp"
#include "stream/format/format_id.hpp"
#include "stream/io/memory_sink.hpp"
#include "stream/replay/single_replay.hpp"

namespace tamsil {
namespace {

constexpr uint16_t kSizeOf = 24;
constexpr size_t kTracks = 20;

std::vector<uint8_t> gaze_like_data(size_t samples) {
  std::mt19937 random(1);
  std::vector<uint8_t> data(samples * kSizeOf);
  for (size_t i = 0; i < data.size(); ++i) {
    // Read as little-endian floats, the bytes give values from 0.5 to about 0.512: the top byte is
    // fixed at 0x3F and the other three are 0 to 3. So few distinct byte values leave the
    // compressor something to gain.
    data[i] = (i % 4 == 3) ? 0x3F : static_cast<uint8_t>(random() % 4);
  }
  return data;
}

// kTracks tracks with `per_record` samples per record, `records` records each,
// as array records (high compression) or as blocks of all tracks (realtime).
std::vector<uint8_t> recording(size_t records, size_t per_record, bool blocks) {
  MemorySink sink;
  BufferPool<uint8_t> pool;
  (void)write_stream_header(sink, dialect_word());
  const std::vector<uint8_t> data = gaze_like_data(per_record);
  for (size_t r = 0; r < records; ++r) {
    std::vector<int64_t> times(per_record);
    for (size_t i = 0; i < per_record; ++i) {
      // Times run on across records: with 90 samples per record, record 1 starts at 90 * 11,111 =
      // 999,990, one step after the last sample of record 0.
      times[i] = static_cast<int64_t>((r * per_record + i) * 11'111);
    }
    if (blocks) {
      std::vector<TrackHandle> keys;
      std::vector<int64_t> all_times;
      std::vector<uint8_t> all_data;
      for (uint32_t t = 0; t < kTracks; ++t) {
        // The three columns stay parallel: entry i of keys and all_times belongs to the 24 bytes
        // at i * 24 in all_data. Samples are grouped by track, so times ascend within a track and
        // start over at the next one. With 90 samples per record this makes 20 * 90 = 1,800
        // entries and 43,200 data bytes.
        keys.insert(keys.end(), per_record, make_handle(t + 1, kSizeOf));
        all_times.insert(all_times.end(), times.begin(), times.end());
        all_data.insert(all_data.end(), data.begin(), data.end());
      }
      (void)write_compressed_blocks(sink, pool, keys, all_times, all_data);
    } else {
      for (uint32_t t = 0; t < kTracks; ++t) {
        (void)write_array_record(sink, pool, make_handle(t + 1, kSizeOf), data, times);
      }
    }
  }
  return sink.bytes();
}

class CountingHandler final : public ItemHandler {
 public:
  Status handle(const ReplayItem& item) override {
    // Items of other kinds pass through uncounted; a data item has one time per sample, so the
    // number of times is the number of samples.
    if (const auto* data = std::get_if<DataItem>(&item)) samples += data->times.size();
    return ok_status();
  }
  size_t samples = 0;
};

void read_pass(benchmark::State& state, bool blocks, bool with_handler) {
  const std::vector<uint8_t> bytes = recording(100, static_cast<size_t>(state.range(0)), blocks);
  size_t samples = 0;
  for (auto _ : state) {
    // Each iteration builds its own replay and source, so every pass starts again at the stream
    // header; building them is part of the measured time.
    auto replay = SingleReplay::from_source(std::make_unique<MemorySource>(bytes)).value();
    CountingHandler handler;
    if (!replay->read_incremental(with_handler ? &handler : nullptr).ok()) {
      state.SkipWithError("failed");
    }
    samples += with_handler ? handler.samples : 0;
  }
  // The byte rate refers to the stored stream, not to the decompressed samples, so the passes with
  // and without a handler are measured against the same bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  if (with_handler) state.SetItemsProcessed(static_cast<int64_t>(samples));
}

void BM_ReadArrays(benchmark::State& state) { read_pass(state, false, true); }
void BM_ReadBlocks(benchmark::State& state) { read_pass(state, true, true); }
void BM_IndexOnly(benchmark::State& state) { read_pass(state, false, false); }
BENCHMARK(BM_ReadArrays)->Arg(90)->Arg(10'000);
BENCHMARK(BM_ReadBlocks)->Arg(90)->Arg(10'000);
BENCHMARK(BM_IndexOnly)->Arg(90)->Arg(10'000);

void BM_QueryRange(benchmark::State& state) {
  const size_t per_record = 1000;
  const std::vector<uint8_t> bytes = recording(100, per_record, false);
  // The replay is shared by all iterations and read through once before the timing starts, so the
  // loop measures queries alone.
  auto replay = SingleReplay::from_source(std::make_unique<MemorySource>(bytes)).value();
  (void)replay->read_incremental(nullptr);
  const std::vector<TrackHandle> handles = {make_handle(3, kSizeOf)};
  // The queried range covers every sample of the one track, so the output needs room for all 100
  // records: 100 * 1,000 = 100,000 samples, or 2,400,000 data bytes.
  const size_t room = 100 * per_record;
  std::vector<TrackHandle> out_handles(room);
  std::vector<int64_t> out_times(room);
  std::vector<uint8_t> out_bytes(room * kSizeOf);
  const TimeRange everything{0, INT64_MAX};
  uint64_t written = 0;
  for (auto _ : state) {
    written += replay->query_range(handles, everything, out_handles, out_times, out_bytes).value();
  }
  state.SetItemsProcessed(static_cast<int64_t>(written));
}
BENCHMARK(BM_QueryRange);

}  // namespace
}  // namespace tamsil

BENCHMARK_MAIN();
