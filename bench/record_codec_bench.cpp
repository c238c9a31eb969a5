// Cost of turning one record into its slot and back: the per-sample work of
// the recorder's storing path and of the reader's cache ingest.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "core/channel_table.hpp"
#include "core/record_codecs.hpp"

namespace tamsil {
namespace {

// The primary template has no body, so benchmarking a type without a specialization below breaks
// the build instead of timing a blank record.
template <class T>
T sample();

template <>
CombinedGaze sample<CombinedGaze>() {
  return CombinedGaze{{{0.1f, 0.2f, 0.3f}, {0.0f, 0.0f, 1.0f}}};
}

template <>
ObjectPose sample<ObjectPose>() {
  ObjectPose pose{};
  pose.object_id = 42;
  for (int i = 0; i < 16; ++i) pose.frame_transform.local_to_world_matrix.m[i] = 0.5f * i;
  return pose;
}

template <>
ControllerButtonState sample<ControllerButtonState>() {
  ControllerButtonState state{};
  state.device = XRInputDevice_Right;
  state.trigger_button = 1;
  return state;
}

template <class T>
void BM_Encode(benchmark::State& state) {
  T record = sample<T>();
  std::array<uint8_t, kMaxSlot> buffer{};
  // The buffer has room for kMaxSlot bytes, but the codec gets only the slot size of T's channel;
  // that size is also what the byte rate counts per iteration.
  const std::span<uint8_t> slot(buffer.data(), channel_of<T>().slot);
  for (auto _ : state) {
    // Makes the compiler assume the record may have changed, so that it can't encode once and
    // reuse the result for every iteration.
    benchmark::DoNotOptimize(record);
    const Status status = encode_record(record, slot);
    benchmark::DoNotOptimize(status.ok());
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * slot.size());
}

template <class T>
void BM_Decode(benchmark::State& state) {
  std::array<uint8_t, kMaxSlot> buffer{};
  const std::span<uint8_t> slot(buffer.data(), channel_of<T>().slot);
  // The slot is filled once, outside the timed loop, so only decoding is measured and it works on
  // bytes the encoder itself produced.
  if (!encode_record(sample<T>(), slot).ok()) state.SkipWithError("encoding failed");
  T out{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer);
    const Status status = decode_record_into<T>(slot, out);
    benchmark::DoNotOptimize(status.ok());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * slot.size());
}

BENCHMARK(BM_Encode<CombinedGaze>);
BENCHMARK(BM_Encode<ObjectPose>);
BENCHMARK(BM_Encode<ControllerButtonState>);
BENCHMARK(BM_Decode<CombinedGaze>);
BENCHMARK(BM_Decode<ObjectPose>);
BENCHMARK(BM_Decode<ControllerButtonState>);

}  // namespace
}  // namespace tamsil

BENCHMARK_MAIN();
