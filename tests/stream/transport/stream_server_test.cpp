// The single-client server against raw loopback readers, in one thread.
#include "stream/transport/stream_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "stream/format/format_id.hpp"
#include "stream/support/log_lines.hpp"
#include "stream/support/loopback.hpp"
#include "stream/support/recording.hpp"
#include "stream/support/server_steps.hpp"

namespace tamsil {
namespace {

using platform::SocketAddress;
using testing::eventually;
using testing::LogLines;
using testing::make_server;
using testing::pump;
using testing::RawReader;
using testing::RecordingBuilder;

const TrackHandle kGaze = make_handle(1, 24);

// A session of `blocks` blocks after one description, written by the
// library's writers.
RecordingBuilder session(int blocks, int64_t first_time = 0) {
  RecordingBuilder builder;
  builder.descriptors({testing::description("gaze", "combined", 1, 24, 0, 7)});
  for (int64_t i = first_time; i < first_time + blocks; ++i) {
    builder.block({kGaze, kGaze}, {2 * i, 2 * i + 1},
                  testing::elements(2, 24, static_cast<uint8_t>(i)));
  }
  return builder;
}

std::vector<uint8_t> bytes_of(std::span<const uint8_t> span) { return {span.begin(), span.end()}; }

TEST(StreamServerTest, HeaderBytesComeFirst) {
  std::unique_ptr<StreamServer> server = make_server();
  ASSERT_NE(server, nullptr);
  EXPECT_TRUE(server->address().is_loopback());
  EXPECT_NE(server->address().port(), 0) << "the port the OS chose";
  RawReader reader(server->address());
  ASSERT_TRUE(write_stream_header(*server, dialect_word()).ok());
  ASSERT_TRUE(pump(*server, {&reader}, [&] { return reader.bytes().size() >= 16; }));
  const std::vector<uint8_t> header = {0x56, 0x52, 0x4C, 0x4E, 0x00, 0x02, 0x00, 0x00,
                                       0x54, 0x4D, 0x53, 0x4C, 0x00, 0x04, 0x00, 0x00};
  EXPECT_EQ(reader.bytes(), header);
}

// Everything written before anyone connected reaches the first client, from
// the first byte, in the writer's order; flush accepts the waiting client.
TEST(StreamServerTest, BytesWrittenBeforeTheClientConnectedAllArrive) {
  const RecordingBuilder builder = session(50);
  std::unique_ptr<StreamServer> server = make_server();
  testing::write_calls(*server, builder.bytes(), builder.write_sizes());
  EXPECT_FALSE(server->has_client());
  RawReader reader(server->address());
  ASSERT_TRUE(eventually([&] {
    EXPECT_TRUE(server->flush().ok());
    return server->has_client();
  }));
  EXPECT_EQ(server->sent(), builder.bytes().size()) << "flush sent everything";
  ASSERT_TRUE(
      pump(*server, {&reader}, [&] { return reader.bytes().size() >= builder.bytes().size(); }));
  EXPECT_EQ(reader.bytes(), builder.bytes());
}

// A new connection replaces the client, closes the old one, and receives the
// whole stream from byte 0.
TEST(StreamServerTest, SecondClientTakesOverFromByteZero) {
  const RecordingBuilder builder = session(20);
  const std::vector<size_t>& calls = builder.write_sizes();
  std::unique_ptr<StreamServer> server = make_server();
  RawReader first(server->address());
  testing::write_calls(*server, builder.bytes(), calls, 0, calls.size() / 2);
  ASSERT_TRUE(pump(*server, {&first}, [&] {
    return server->unsent() == 0 && first.bytes().size() == server->sent();
  }));
  RawReader second(server->address());
  ASSERT_TRUE(pump(*server, {&first, &second}, [&] { return server->clients_accepted() == 2; }));
  testing::write_calls(*server, builder.bytes(), calls, calls.size() / 2);
  ASSERT_TRUE(pump(*server, {&first, &second}, [&] {
    return first.closed() && second.bytes().size() == builder.bytes().size();
  }));
  EXPECT_EQ(second.bytes(), builder.bytes());
  EXPECT_TRUE(first.error().ok()) << "an orderly close";
  EXPECT_LE(first.bytes().size(), builder.bytes().size());
  EXPECT_EQ(bytes_of(std::span(builder.bytes()).first(first.bytes().size())), first.bytes());
}

// A client that goes away (here with a reset) never fails the writer; its
// bytes wait for the next client.
TEST(StreamServerTest, ClientThatGoesAwayDoesNotFailLaterWrites) {
  const RecordingBuilder builder = session(200);
  const std::vector<size_t>& calls = builder.write_sizes();
  std::unique_ptr<StreamServer> server = make_server();
  {
    RawReader leaving(server->address());
    testing::write_calls(*server, builder.bytes(), calls, 0, 10);
    ASSERT_TRUE(pump(*server, {&leaving}, [&] {
      return leaving.bytes().size() == server->sent() && server->sent() > 0;
    }));
    ASSERT_TRUE(leaving.socket().close_with_reset().ok());
  }
  testing::write_calls(*server, builder.bytes(), calls, 10);
  EXPECT_FALSE(server->broken());
  ASSERT_TRUE(eventually([&] {
    EXPECT_TRUE(server->write({}).ok());
    return !server->has_client();
  })) << "the client is dropped once a send fails";
  EXPECT_TRUE(server->flush().ok());
  RawReader next(server->address());
  ASSERT_TRUE(
      pump(*server, {&next}, [&] { return next.bytes().size() == builder.bytes().size(); }));
  EXPECT_EQ(next.bytes(), builder.bytes());
}

TEST(StreamServerTest, FlushReturnsAtOnceWithoutAClientOrWithEverythingSent) {
  std::unique_ptr<StreamServer> server = make_server();
  ASSERT_TRUE(write_stream_header(*server, dialect_word()).ok());
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(server->flush().ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  RawReader reader(server->address());
  ASSERT_TRUE(pump(*server, {&reader}, [&] { return reader.bytes().size() == 16; }));
  start = std::chrono::steady_clock::now();
  ASSERT_TRUE(server->flush().ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(StreamServerTest, PortInUseFailsConstruction) {
  std::unique_ptr<StreamServer> server = make_server();
  auto second = StreamServer::create(server->address());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().kind(), ErrorKind::Os);
  EXPECT_EQ(second.error().os_kind(), OsErrorKind::AddressInUse);
}

// A client that reads all along sees exactly the stream, although the
// backlog is trimmed behind it again and again.
TEST(StreamServerTest, TrimsBehindAClientThatKeepsUp) {
  const RecordingBuilder builder = session(300);
  const std::vector<size_t>& calls = builder.write_sizes();
  std::unique_ptr<StreamServer> server = make_server(2048);
  RawReader reader(server->address());
  ASSERT_TRUE(pump(*server, {&reader}, [&] { return server->has_client(); }));
  size_t offset = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    ASSERT_TRUE(server->write(std::span(builder.bytes()).subspan(offset, calls[i])).ok());
    offset += calls[i];
    reader.poll();
    EXPECT_LE(server->backlog().size(), 2048u + 4096u) << "call " << i;
  }
  ASSERT_TRUE(
      pump(*server, {&reader}, [&] { return reader.bytes().size() == builder.bytes().size(); }));
  EXPECT_EQ(reader.bytes(), builder.bytes());
  EXPECT_GT(server->backlog().cuts(), 10u);
}

// Bytes a connected client has not been sent are never dropped while it is
// within the threshold: the cuts drop only what it has been sent, however
// far the backlog stands past the threshold.
TEST(StreamServerTest, NeverTrimsWhatTheClientHasNotReceived) {
  // 8 MiB that the client reads, then 8 MiB while it stalls: well beyond
  // what the kernel's socket buffers take in (at most 4 MiB of send buffer on
  // Linux by default), and within the 10 MiB threshold.
  constexpr uint64_t kThreshold = 10 << 20;
  RecordingBuilder builder = session(10);
  for (int64_t i = 0; i < 128; ++i) {
    builder.payload(kGaze, 100 + i, 0, testing::elements(128 * 1024, 1, static_cast<uint8_t>(i)),
                    false);
  }
  const std::vector<size_t>& calls = builder.write_sizes();
  const size_t half =
      testing::call_at(calls, builder.records()[builder.records().size() / 2].start);
  std::unique_ptr<StreamServer> server = make_server(kThreshold);
  RawReader stalled(server->address(), 4096);
  ASSERT_TRUE(pump(*server, {}, [&] { return server->has_client(); }));
  for (size_t call = 0; call < half; ++call) {
    testing::write_calls(*server, builder.bytes(), calls, call, call + 1);
    ASSERT_TRUE(pump(*server, {&stalled}, [&] { return server->unsent() == 0; }));
  }
  testing::write_calls(*server, builder.bytes(), calls, half);
  // The client's window is far smaller than the stream, so it has not taken
  // everything yet; what it was sent is gone.
  EXPECT_LT(server->sent(), builder.bytes().size());
  EXPECT_TRUE(server->has_client());
  EXPECT_GT(server->backlog().records_dropped(), 0u);
  EXPECT_GE(server->backlog().size(), server->unsent());
  ASSERT_TRUE(stalled.socket().set_receive_buffer(4 << 20).ok());  // now it catches up
  ASSERT_TRUE(
      pump(*server, {&stalled}, [&] { return stalled.bytes().size() == builder.bytes().size(); }));
  EXPECT_EQ(stalled.bytes(), builder.bytes());
  EXPECT_EQ(server->clients_left_behind(), 0u);
}

TEST(StreamServerTest, NothingIsWrittenAfterClose) {
  std::unique_ptr<StreamServer> server = make_server();
  const SocketAddress address = server->address();
  ASSERT_TRUE(server->close().ok());
  EXPECT_FALSE(server->write({}).ok());
  // The port is free again.
  auto again = StreamServer::create(address);
  EXPECT_TRUE(again.ok());
}

// Each record reaches the socket whole, in one send on a connection without
// delay, however the writer cut it into writes; the bytes of a record in
// progress wait for its end.
TEST(StreamServerTest, EachRecordGoesOutInOneSend) {
  const RecordingBuilder builder = session(20);
  const std::vector<size_t>& calls = builder.write_sizes();
  std::unique_ptr<StreamServer> server = make_server();
  RawReader reader(server->address());
  ASSERT_TRUE(pump(*server, {}, [&] { return server->has_client(); }));
  EXPECT_TRUE(server->client_no_delay()) << "a record must not wait for an acknowledgement";
  const uint64_t sends_before = server->sends();
  size_t offset = 0;
  size_t completed = 0;  // the header and the records written whole so far
  for (size_t i = 0; i < calls.size(); ++i) {
    ASSERT_TRUE(server->write(std::span(builder.bytes()).subspan(offset, calls[i])).ok());
    offset += calls[i];
    if (offset == 16 || (completed > 0 && offset == builder.records()[completed - 1].end)) {
      ++completed;
    }
    EXPECT_EQ(server->sends() - sends_before, completed) << "after call " << i;
    EXPECT_EQ(server->unsent(), 0u) << "after call " << i;
  }
  EXPECT_EQ(completed, builder.records().size() + 1);
  ASSERT_TRUE(
      pump(*server, {&reader}, [&] { return reader.bytes().size() == builder.bytes().size(); }));
  EXPECT_EQ(reader.bytes(), builder.bytes());
}

// serve() alone, without anything new to write, accepts a waiting client and
// sends it the stream.
TEST(StreamServerTest, ServeAcceptsAClientOfAnIdleWriter) {
  const RecordingBuilder builder = session(3);
  std::unique_ptr<StreamServer> server = make_server();
  testing::write_calls(*server, builder.bytes(), builder.write_sizes());
  RawReader reader(server->address());
  ASSERT_TRUE(eventually([&] {
    EXPECT_TRUE(server->serve().ok());
    reader.poll();
    return reader.bytes().size() == builder.bytes().size();
  }));
  EXPECT_EQ(reader.bytes(), builder.bytes());
  EXPECT_EQ(server->clients_accepted(), 1u);
}

// Accept failures, whatever their kind (EMFILE, ENFILE, ENOBUFS, ENOMEM are
// Other; EPERM AccessDenied, EPROTO ProtocolFailure, ...), leave the writer
// working: each is counted, a run of the same failure is logged once at
// Warn, the next step tries again, and the client accepted at last receives
// the whole stream.
TEST(StreamServerTest, FailedAcceptsAreLoggedAndTriedAgain) {
  using K = OsErrorKind;
  const K failures[] = {K::Other,   K::Other,       K::AccessDenied, K::ProtocolFailure,
                        K::Aborted, K::NetworkDown, K::Other};
  size_t attempts = 0;
  StreamServer::Hooks hooks;
  hooks.accept = [&](platform::Socket& listener, platform::Socket* accepted, SocketAddress* peer) {
    if (attempts < std::size(failures)) return platform::OsStatus::of(failures[attempts++]);
    ++attempts;
    return listener.accept(accepted, peer);
  };
  auto created =
      StreamServer::create(SocketAddress::ipv4_loopback(0), StreamServer::kDefaultThreshold, hooks);
  ASSERT_TRUE(created.ok());
  StreamServer& server = **created;
  const RecordingBuilder builder = session(30);
  const std::vector<size_t>& calls = builder.write_sizes();
  LogLines log(LogLevel_Warn);
  RawReader reader(server.address());
  size_t call = 0;
  ASSERT_TRUE(eventually([&] {
    // The recording goes on while the accepts fail.
    if (call < calls.size()) {
      testing::write_calls(server, builder.bytes(), calls, call, call + 1);
      ++call;
    }
    EXPECT_TRUE(server.serve().ok());
    return server.has_client();
  }));
  EXPECT_FALSE(server.broken());
  EXPECT_EQ(server.failed_accepts(), std::size(failures));
  EXPECT_EQ(attempts, std::size(failures) + 1);
  const std::vector<std::string> warnings = log.messages_at(LogLevel_Warn);
  EXPECT_EQ(warnings.size(), std::size(failures) - 1) << "one line per run of the same failure";
  for (const std::string& warning : warnings) {
    EXPECT_NE(warning.find("Could not accept a streaming client"), std::string::npos) << warning;
  }
  testing::write_calls(server, builder.bytes(), calls, call);
  ASSERT_TRUE(
      pump(server, {&reader}, [&] { return reader.bytes().size() == builder.bytes().size(); }));
  EXPECT_EQ(reader.bytes(), builder.bytes());
}

// A flush gives a slow client about 1000 ms in all, even while bytes keep
// moving; what the client has not been sent stays queued, in order, and a
// Warn line says how much. The flush's clock runs 50 ms per look, and each
// look lets the client read a little.
TEST(StreamServerTest, FlushWaitsAtMostItsLimitForASlowClient) {
  RecordingBuilder builder = session(2);
  for (int64_t i = 0; i < 128; ++i) {
    builder.payload(kGaze, 100 + i, 0, testing::elements(128 * 1024, 1, static_cast<uint8_t>(i)),
                    false);
  }
  std::unique_ptr<RawReader> reader;
  std::chrono::steady_clock::time_point now{};
  size_t looks = 0;
  StreamServer::Hooks hooks;
  hooks.clock = [&] {
    ++looks;
    if (reader) reader->poll();
    now += std::chrono::milliseconds(50);
    return now;
  };
  auto created =
      StreamServer::create(SocketAddress::ipv4_loopback(0), StreamServer::kDefaultThreshold, hooks);
  ASSERT_TRUE(created.ok());
  StreamServer& server = **created;
  reader = std::make_unique<RawReader>(server.address(), 4096);
  ASSERT_TRUE(pump(server, {}, [&] { return server.has_client(); }));
  testing::write_calls(server, builder.bytes(), builder.write_sizes());
  LogLines log(LogLevel_Warn);
  const size_t reader_before = reader->bytes().size();
  looks = 0;
  ASSERT_TRUE(server.flush().ok());
  EXPECT_LE(looks, StreamServer::kFlushLimit / std::chrono::milliseconds(50) + 2);
  EXPECT_GT(reader->bytes().size(), reader_before) << "the client read during the flush";
  const uint64_t waiting = server.unsent();
  ASSERT_GT(waiting, 0u);
  EXPECT_TRUE(server.has_client());
  const std::vector<std::string> warnings = log.messages_at(LogLevel_Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(std::to_string(waiting) + " bytes are waiting"), std::string::npos)
      << warnings[0];

  ASSERT_TRUE(reader->socket().set_receive_buffer(4 << 20).ok());  // now it catches up
  ASSERT_TRUE(pump(server, {reader.get()},
                   [&] { return reader->bytes().size() == builder.bytes().size(); }));
  EXPECT_EQ(reader->bytes(), builder.bytes());
}

}  // namespace
}  // namespace tamsil
