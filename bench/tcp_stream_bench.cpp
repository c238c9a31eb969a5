// Cost of the TCP transport, in one thread over 127.0.0.1:
//  - a server write without a client (append, one look for a connection,
//    the trim of the backlog), per record of three writes as the writer makes
//    them;
//  - a stream from StreamServer to NetClient, the server writing 64 KiB
//    records and the client taking one receive step after each write.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "stream/endian.hpp"
#include "stream/format_id.hpp"
#include "stream/net_client.hpp"
#include "stream/stream_server.hpp"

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
  state.counters["trims"] = static_cast<double>((*server)->backlog().trims());
}
BENCHMARK(BM_ServerWriteWithoutClient)->Arg(64)->Arg(4096)->Arg(65536);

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
