// The single-client server against raw loopback readers, in one thread.
#include "stream/stream_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "stream/format_id.hpp"
#include "stream/support/loopback.hpp"
#include "stream/support/recording.hpp"

namespace tamsil {
namespace {

using platform::SocketAddress;
using testing::eventually;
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

std::unique_ptr<StreamServer> make_server(uint64_t threshold = StreamServer::kDefaultThreshold) {
  auto server = StreamServer::create(SocketAddress::ipv4_loopback(0), threshold);
  EXPECT_TRUE(server.ok()) << server.error().render();
  return server.ok() ? std::move(server).value() : nullptr;
}

// Steps the server (an empty write) and polls the readers until `done`.
bool pump(StreamServer& server, std::initializer_list<RawReader*> readers,
          const std::function<bool()>& done) {
  return eventually([&] {
    EXPECT_TRUE(server.write({}).ok());
    for (RawReader* reader : readers) reader->poll();
    return done();
  });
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
  ASSERT_TRUE(
      pump(*server, {&first}, [&] { return first.bytes().size() == server->backlog().size(); }));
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
  EXPECT_GT(server->backlog().trims(), 10u);
}

// Bytes a connected client has not been sent are never dropped, however far
// the backlog grows past the threshold.
TEST(StreamServerTest, NeverTrimsWhatTheClientHasNotReceived) {
  // 16 MiB, well beyond what the kernel's socket buffers take in (at most
  // 4 MiB of send buffer on Linux by default).
  RecordingBuilder builder = session(10);
  for (int64_t i = 0; i < 128; ++i) {
    builder.payload(kGaze, 100 + i, 0, testing::elements(128 * 1024, 1, static_cast<uint8_t>(i)),
                    false);
  }
  std::unique_ptr<StreamServer> server = make_server(1024);
  RawReader stalled(server->address(), 4096);
  ASSERT_TRUE(pump(*server, {}, [&] { return server->has_client(); }));
  testing::write_calls(*server, builder.bytes(), builder.write_sizes());
  // The client's window is far smaller than the stream, so it has not taken
  // everything yet.
  EXPECT_LT(server->sent(), builder.bytes().size());
  EXPECT_GT(server->backlog().size(), 1024u + 4096u);
  ASSERT_TRUE(stalled.socket().set_receive_buffer(4 << 20).ok());  // now it catches up
  ASSERT_TRUE(
      pump(*server, {&stalled}, [&] { return stalled.bytes().size() == builder.bytes().size(); }));
  EXPECT_EQ(stalled.bytes(), builder.bytes());
  EXPECT_TRUE(server->write({}).ok());
  EXPECT_LT(server->backlog().size(), 1024u) << "trimmed once the client has everything";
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

}  // namespace
}  // namespace tamsil
