// Cost of the TCP transport, in one thread over 127.0.0.1:
//  - BM_ServerWriteWithoutClient: a server write without a client (append,
//    one look for a connection, the cut of the backlog), per record of three
//    writes as the writer makes them;
//  - BM_BacklogCut: a writer that nobody reads, past its backlog threshold:
//    the mean, the 99.99th percentile and the slowest single record write,
//    while the backlog grows and once every write pays for a cut;
//  - BM_CatchUpCut: a cut after a slow client caught up, the most one cut
//    drops (kMaxDropsPerCut records, or a few MiB beyond the new bytes);
//  - BM_RealtimeBlockCut: the cut of a backlog past its threshold over the
//    blocks of a realtime session (40 tracks of 72 bytes per frame), per
//    block, without a scene state (range(0) 0) and with the default one,
//    which decodes every block the cut drops;
//  - BM_FrameLatency: a realtime writer and a network reader in one loop, as
//    an XR application with a live viewer in the same process: the time from
//    storing a sample to the reader having decoded it, and how many frames
//    were not visible at the reader's first read after the writer's
//    handle_io (late_frames, 0 when every frame is seen in its own frame);
//  - BM_LoopbackStream: a stream from StreamServer to NetClient, the server
//    writing 64 KiB records and the client taking one receive step after
//    each write.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/writer_core.hpp"
#include "stream/endian.hpp"
#include "stream/format/format_id.hpp"
#include "stream/replay/single_replay.hpp"
#include "stream/transport/net_client.hpp"
#include "stream/transport/stream_server.hpp"

namespace tamsil {
namespace {

// One record as a writer writes it: the kind byte, the length, the body.
void write_record(StreamServer& server, const std::vector<uint8_t>& body) {
  uint8_t kind = 4;
  uint8_t length[4];
  store_le(length, static_cast<uint32_t>(body.size()));
  (void)server.write({&kind, 1});
  (void)server.write(length);
  (void)server.write(body);
}

void BM_ServerWriteWithoutClient(benchmark::State& state) {
  const std::vector<uint8_t> body(static_cast<size_t>(state.range(0)), 7);
  auto server = StreamServer::create(platform::SocketAddress::ipv4_loopback(0), 8 << 20);
  (void)write_stream_header(**server, dialect_word());
  for (auto _ : state) write_record(**server, body);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size() + 5));
  state.counters["cuts"] = static_cast<double>((*server)->backlog().cuts());
}
BENCHMARK(BM_ServerWriteWithoutClient)->Arg(64)->Arg(4096)->Arg(65536);

// Records of 4 KiB (about one realtime block of a two-user session) until the
// backlog has passed its threshold (range(0), in MiB) by a quarter.
void BM_BacklogCut(benchmark::State& state) {
  const uint64_t threshold = static_cast<uint64_t>(state.range(0)) << 20;
  const std::vector<uint8_t> body(4096, 7);
  using Clock = std::chrono::steady_clock;
  // Before the first cut the backlog only grows (and the process with it);
  // from the first cut on, every write pays for the records it drops.
  std::vector<double> growing_us;
  std::vector<double> cutting_us;
  uint64_t cuts = 0;
  for (auto _ : state) {
    auto server = StreamServer::create(platform::SocketAddress::ipv4_loopback(0), threshold);
    (void)write_stream_header(**server, dialect_word());
    const uint64_t records = threshold / (body.size() + 5) * 5 / 4;
    for (uint64_t i = 0; i < records; ++i) {
      const Clock::time_point start = Clock::now();
      write_record(**server, body);
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      ((*server)->backlog().cuts() == 0 ? growing_us : cutting_us).push_back(us);
    }
    cuts += (*server)->backlog().cuts();
  }
  auto report = [&](const char* name, std::vector<double>& us) {
    if (us.empty()) return;
    double total = 0;
    for (double value : us) total += value;
    std::sort(us.begin(), us.end());
    const std::string prefix(name);
    state.counters[prefix + "_mean_us"] = total / static_cast<double>(us.size());
    state.counters[prefix + "_p9999_us"] =
        us[static_cast<size_t>(0.9999 * static_cast<double>(us.size() - 1))];
    state.counters[prefix + "_max_us"] = us.back();
  };
  report("growing", growing_us);
  report("cutting", cutting_us);
  state.counters["cuts"] = static_cast<double>(cuts);
}
BENCHMARK(BM_BacklogCut)->Arg(64)->Arg(512)->Iterations(1)->Unit(benchmark::kMillisecond);

// The cut of a backlog that a slow client held far beyond its threshold and
// that the client has just caught up with, as the writer makes it: one
// record of range(0) bytes appended, then the cut (timed alone).
void BM_CatchUpCut(benchmark::State& state) {
  std::vector<uint8_t> record(static_cast<size_t>(state.range(0)), 7);
  record[0] = 4;
  store_le(record.data() + 1, static_cast<uint32_t>(record.size() - 5));
  const size_t refill = std::min<size_t>(1024, (size_t{256} << 20) / record.size());
  StreamBacklog backlog(0);
  backlog.append(StreamHeader{stream_word(), dialect_word()}.encode());
  StreamBacklog::Cursor client;
  auto catch_up = [&] {
    while (!backlog.unsent_piece(client).empty()) {
      StreamBacklog::advance(client, backlog.unsent_piece(client).size());
    }
  };
  uint64_t drops = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (backlog.records_kept() < 2 * StreamBacklog::kMaxDropsPerCut) {
      for (size_t i = 0; i < refill; ++i) backlog.append(record);
      (void)backlog.cut(&client);  // held: the client has not caught up yet
    }
    backlog.append(record);
    catch_up();
    state.ResumeTiming();
    drops += backlog.cut(&client);
  }
  state.counters["records_per_cut"] =
      static_cast<double>(drops) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CatchUpCut)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// The stream of a realtime session of `frames` frames of 40 tracks.
std::vector<uint8_t> realtime_session(int frames) {
  struct Keep final : ByteSink {
    std::vector<uint8_t> bytes;
    Status do_write(std::span<const uint8_t> b) override {
      bytes.insert(bytes.end(), b.begin(), b.end());
      return ok_status();
    }
    Status do_flush() override { return ok_status(); }
  };
  auto sink = std::make_unique<Keep>();
  Keep* keep = sink.get();
  auto core =
      WriterCore::create(std::move(sink), WriterProfile::realtime(), dialect_word()).value();
  std::vector<TrackHandle> tracks;
  for (uint64_t i = 0; i < 40; ++i) {
    tracks.push_back(
        core->register_track(DescriptorSpec{"object", "pose", i, 1, WellKnownType_Unknown, 72})
            .value());
  }
  std::vector<uint8_t> sample(72);
  for (int f = 0; f < frames; ++f) {
    for (size_t i = 0; i < tracks.size(); ++i) {
      sample[0] = static_cast<uint8_t>(f + i);
      sample[8] = static_cast<uint8_t>(f);
      (void)core->push_sample(tracks[i], f, sample);
    }
    (void)core->process_events();
  }
  return keep->bytes;
}

void BM_RealtimeBlockCut(benchmark::State& state) {
  const std::vector<uint8_t> bytes = realtime_session(20000);
  const uint64_t scene_bound = state.range(0) == 0 ? 0 : SceneState::kDefaultBound;
  uint64_t records = 0;
  for (auto _ : state) {
    StreamBacklog backlog(1 << 20, scene_bound);
    backlog.append(std::span(bytes).first(StreamHeader::kSize));
    for (size_t at = StreamHeader::kSize; at < bytes.size();) {
      const size_t length = 5 + load_le<uint32_t>(bytes.data() + at + 1);
      backlog.append(std::span(bytes).subspan(at, length));
      backlog.cut(nullptr);
      at += length;
      ++records;
    }
    benchmark::DoNotOptimize(backlog.scene().tracks());
  }
  state.counters["ns_per_record"] = benchmark::Counter(
      static_cast<double>(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RealtimeBlockCut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The newest time the reader has decoded.
class NewestTime final : public ItemHandler {
 public:
  Status handle(const ReplayItem& item) override {
    if (const auto* data = std::get_if<DataItem>(&item); data != nullptr && !data->times.empty()) {
      newest = data->times.back();
    }
    return ok_status();
  }
  int64_t newest = -1;
};

void BM_FrameLatency(benchmark::State& state) {
  auto server = StreamServer::create(platform::SocketAddress::ipv4_loopback(0));
  const platform::SocketAddress address = (*server)->address();
  auto core =
      WriterCore::create(std::move(server).value(), WriterProfile::realtime(), dialect_word());
  WriterCore& writer = **core;
  const TrackHandle track =
      writer.register_track(DescriptorSpec{"gaze", "combined", 0, 1, 0, 24}).value();
  std::unique_ptr<SingleReplay> replay =
      SingleReplay::from_receiver(NetClient::connect(address, nullptr).value());
  NewestTime reader;
  const std::vector<uint8_t> sample(24, 3);
  int64_t time = 0;
  // The viewer connects and has the stream header and the first sample.
  (void)writer.push_sample(track, time, sample);
  while (reader.newest != time) {
    (void)writer.process_events();
    (void)replay->read_incremental(&reader);
  }
  uint64_t late = 0;
  for (auto _ : state) {
    ++time;
    (void)writer.push_sample(track, time, sample);
    (void)writer.process_events();
    (void)replay->read_incremental(&reader);
    if (reader.newest != time) {
      ++late;
      while (reader.newest != time) (void)replay->read_incremental(&reader);
    }
  }
  state.counters["late_frames"] = static_cast<double>(late);
}
BENCHMARK(BM_FrameLatency)->Unit(benchmark::kMicrosecond);

void BM_LoopbackStream(benchmark::State& state) {
  constexpr size_t kRecord = 64 * 1024;
  constexpr size_t kRecords = 1024;  // 64 MiB per iteration
  const std::vector<uint8_t> body(kRecord, 3);
  for (auto _ : state) {
    state.PauseTiming();
    auto server = StreamServer::create(platform::SocketAddress::ipv4_loopback(0), 8 << 20);
    auto client = NetClient::connect((*server)->address(), nullptr);
    (void)write_stream_header(**server, dialect_word());
    state.ResumeTiming();
    for (size_t i = 0; i < kRecords; ++i) {
      write_record(**server, body);
      (void)(*client)->receive();
    }
    const size_t total = 16 + kRecords * (kRecord + 5);
    while ((*client)->buffer().size() < total) {
      (void)(*server)->write({});
      if (!(*client)->receive().ok()) break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kRecords * (kRecord + 5)));
}
BENCHMARK(BM_LoopbackStream)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tamsil

BENCHMARK_MAIN();
