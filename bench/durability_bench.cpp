// What flushing a file recorder regularly costs in bytes and saves in memory.
//
// A synthetic eye-tracking study session goes through the recorder with the
// storage profile of file recorders, into a sink that only counts bytes: two
// users at 90 Hz (head pose, combined and binocular gaze, pupil size,
// convergence distance, frame number, 20 moving objects with a collider
// each), a heart-rate user track at 1 Hz per user, and one user's encoded
// video at 30 frames per second (1 KiB packets, a key frame every 30). The
// session is recorded once flushing every second and once flushing only at
// the end, for 60 s and 600 s of session time.
//
// Counters: stream_MB, the bytes written; peak_heap_MB and end_heap_MB, the
// heap held by the recorder at its peak and just before the final flush
// (every allocation of the process is counted, less what was held before the
// recorder was made).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "common/math.hpp"
#include "core/world_recorder.hpp"

namespace {

std::atomic<int64_t> g_heap{0};
std::atomic<int64_t> g_peak{0};

// Every allocation carries its size in front of it.
constexpr size_t kHeader = 16;

void* counted_new(size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  const int64_t now = g_heap.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void counted_delete(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  g_heap.fetch_sub(static_cast<int64_t>(*static_cast<size_t*>(block)));
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return counted_new(size); }
void* operator new[](size_t size) { return counted_new(size); }
void operator delete(void* pointer) noexcept { counted_delete(pointer); }
void operator delete[](void* pointer) noexcept { counted_delete(pointer); }
void operator delete(void* pointer, size_t) noexcept { counted_delete(pointer); }
void operator delete[](void* pointer, size_t) noexcept { counted_delete(pointer); }

namespace tamsil {
namespace {

using math::from_translation;

constexpr int64_t kFrameStep = 11'111;  // 90 Hz in microseconds
constexpr int64_t kSecond = 1'000'000;
constexpr int kObjects = 20;
constexpr uint64_t kUsers[] = {1, 2};

class CountingSink final : public ByteSink {
 public:
  explicit CountingSink(uint64_t& bytes) : bytes_(bytes) {}

 protected:
  Status do_write(std::span<const uint8_t> data) override {
    bytes_ += data.size();
    return ok_status();
  }
  Status do_flush() override { return ok_status(); }

 private:
  uint64_t& bytes_;
};

void must(const Status& status) {
  if (!status.ok()) std::abort();
}

// Records `seconds` of the session, flushing every `flush_every` microseconds
// (0: only at the end), and returns the stream's length.
uint64_t record_session(int64_t seconds, int64_t flush_every, int64_t& peak, int64_t& at_end) {
  uint64_t bytes = 0;
  const int64_t before = g_heap.load();
  g_peak.store(before);
  auto recorder =
      WorldRecorder::create(std::make_unique<CountingSink>(bytes), storage_profile()).value();
  std::mt19937 random(11);
  std::normal_distribution<float> jitter(0.0f, 0.002f);
  std::vector<uint8_t> packet(1024);
  for (uint8_t& byte : packet) byte = static_cast<uint8_t>(random());

  std::vector<TrackHandle> heart_rate;
  for (const uint64_t user : kUsers) {
    const Descriptor request{"physio", "heart_rate", 0, user, 4, WellKnownType_F32};
    heart_rate.push_back(recorder->generic_descriptor(request).value());
    for (int i = 0; i < kObjects; ++i) {
      const std::string name = "object " + std::to_string(i) + '\0';
      must(recorder->entity_label({user, 0}, static_cast<uint64_t>(i),
                                  {reinterpret_cast<const uint8_t*>(name.data()), name.size()}));
      ColliderShape shape{};
      shape.collider_id = static_cast<uint64_t>(100 + i);
      shape.object_id = static_cast<uint64_t>(i);
      shape.collider_type = ColliderType_Physical;
      shape.shape.shape_type = ShapeType_AABB;
      shape.shape.points[1] = {0.2f, 0.2f, 0.2f};
      must(recorder->record({user, 0}, shape));
    }
  }

  float yaw = 0.0f;
  float pitch = 0.0f;
  int64_t next_flush = flush_every;
  uint32_t video_frame = 0;
  int64_t next_video = 0;
  for (int64_t t = 0; t < seconds * kSecond; t += kFrameStep) {
    const auto frame = static_cast<uint32_t>(t / kFrameStep);
    for (size_t u = 0; u < std::size(kUsers); ++u) {
      const UserAtTime at{kUsers[u], t};
      yaw += jitter(random);
      pitch += jitter(random);
      const Vector3f32 direction{std::sin(yaw), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
      must(recorder->record(at, FrameNumber{frame}));
      must(recorder->record(at, CameraPose{from_translation(0.01f * yaw, 1.6f, 0.01f * pitch)}));
      must(recorder->record(at, CombinedGaze{{{0, 0, 0}, direction}}));
      must(recorder->record(
          at, BinocularGaze{{{-0.032f, 0, 0}, direction}, {{0.032f, 0, 0}, direction}}));
      must(recorder->record(at, PupilSizeAbsolute{3.1f + yaw, 3.2f + pitch}));
      must(recorder->record(at, ConvergenceDistance{0.8f + pitch}));
      for (int i = 0; i < kObjects; ++i) {
        const float x = 0.1f * static_cast<float>(i) + 1e-7f * static_cast<float>(t % kSecond);
        must(recorder->record(
            at, ObjectPose{static_cast<uint64_t>(i), {from_translation(x, 1.0f, -1.5f)}}));
        must(recorder->record(
            at, ColliderPose{static_cast<uint64_t>(100 + i), {from_translation(x, 1.0f, -1.5f)}}));
      }
      if (t % kSecond < kFrameStep) {
        const float rate = 70.0f + jitter(random);
        must(recorder->generic_data(heart_rate[u], std::span<const int64_t>(&t, 1),
                                    {reinterpret_cast<const uint8_t*>(&rate), 4}));
      }
    }
    while (next_video <= t) {
      VideoFrameDescriptor video{};
      video.track = VideoTrack_RenderedGame;
      video.format = VideoFormat_CommonVideoH264v1;
      video.dimensions = {640, 480};
      FrameMeta& meta = video.common_meta;
      meta.frame_id = video_frame;
      meta.rendered_time = next_video;
      meta.frame_type = video_frame == 0        ? FrameType_Init
                        : video_frame % 30 == 1 ? FrameType_KeyFrame
                                                : FrameType_DependsOnPrior;
      if (meta.frame_type == FrameType_DependsOnPrior) {
        meta.depends_on = Optionu32{video_frame - (video_frame - 1) % 30, 1};
      }
      must(recorder->video_frame(kUsers[0], video, packet));
      ++video_frame;
      next_video += kSecond / 30;
    }
    must(recorder->handle_io());
    if (flush_every != 0 && t >= next_flush) {
      must(recorder->flush());
      next_flush += flush_every;
    }
  }
  at_end = g_heap.load() - before;
  must(recorder->close());
  recorder.reset();
  peak = g_peak.load() - before;
  return bytes;
}

void BM_FlushEverySecond(benchmark::State& state, int64_t flush_every) {
  const int64_t seconds = state.range(0);
  uint64_t bytes = 0;
  int64_t peak = 0;
  int64_t at_end = 0;
  for (auto _ : state) bytes = record_session(seconds, flush_every, peak, at_end);
  state.counters["stream_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["end_heap_MB"] = static_cast<double>(at_end) / 1e6;
}

BENCHMARK_CAPTURE(BM_FlushEverySecond, every_second, kSecond)
    ->Arg(60)
    ->Arg(600)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FlushEverySecond, at_end_only, 0)
    ->Arg(60)
    ->Arg(600)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tamsil
BENCHMARK_MAIN();
