// Clients that the server lets go while the recording goes on: one that falls
// too far behind, and one whose send fails in a way that is not a client
// going away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/support/log_lines.hpp"
#include "stream/support/loopback.hpp"
#include "stream/support/recording.hpp"
#include "stream/support/server_steps.hpp"
#include "stream/transport/stream_server.hpp"

namespace tamsil {
namespace {

using testing::LogLines;
using testing::make_server;
using testing::pump;
using testing::RawReader;
using testing::RecordingBuilder;

const TrackHandle kBytes = make_handle(1, 1);

// One description, then `count` payload records of `size` bytes each.
RecordingBuilder payloads(int64_t count, size_t size) {
  RecordingBuilder builder;
  builder.descriptors({testing::description("raw", "bytes", 1, 1, 0, 7)});
  for (int64_t i = 0; i < count; ++i) {
    builder.payload(kBytes, i, 0, testing::elements(size, 1, static_cast<uint8_t>(i)), false);
  }
  return builder;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A client that never reads is disconnected once it is more than the
// threshold and the slack behind, with one Warn line that says by how much;
// the backlog then never holds much more than that, the writer never fails,
// and the next client receives the stream of a late client.
TEST(StreamServerClientsTest, ClientFarBehindIsDisconnectedAndItsBytesFreed) {
  constexpr uint64_t kThreshold = 1 << 20;
  constexpr size_t kPayload = 64 * 1024;
  // 24 MiB: far more than the socket buffers take in while nobody reads.
  const RecordingBuilder builder = payloads(384, kPayload);
  std::unique_ptr<StreamServer> server = make_server(kThreshold);
  RawReader stalled(server->address(), 4096);
  ASSERT_TRUE(pump(*server, {}, [&] { return server->has_client(); }));
  LogLines log(LogLevel_Warn);
  uint64_t largest = 0;
  size_t offset = 0;
  for (size_t size : builder.write_sizes()) {
    ASSERT_TRUE(server->write(std::span(builder.bytes()).subspan(offset, size)).ok());
    offset += size;
    largest = std::max(largest, server->backlog().size());
  }
  EXPECT_FALSE(server->has_client());
  EXPECT_EQ(server->clients_left_behind(), 1u);
  EXPECT_LE(largest, kThreshold + StreamServer::kBehindSlack + 2 * (kPayload + 64) + 1024)
      << "the backlog stayed bounded";
  const std::vector<std::string> warnings = log.messages_at(LogLevel_Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(contains(warnings[0], "bytes behind the writer, more than the " +
                                        std::to_string(kThreshold) + " bytes kept for a client"))
      << warnings[0];
  EXPECT_TRUE(server->flush().ok());
  EXPECT_LE(server->backlog().size(), kThreshold) << "the bytes kept for it are freed";

  RawReader next(server->address());
  const std::vector<uint8_t> late = server->backlog().stream_for_new_client();
  ASSERT_TRUE(pump(*server, {&next}, [&] { return next.bytes().size() == late.size(); }));
  EXPECT_EQ(next.bytes(), late);
  EXPECT_FALSE(server->broken());
}

// A send that fails with a kind outside the client-gone list drops that
// client with a Warn line; the writer goes on, and the next client receives
// the whole stream.
TEST(StreamServerClientsTest, UnexpectedSendFailureDropsOnlyTheClient) {
  using K = OsErrorKind;
  for (K failure : {K::Other /* ENOBUFS, ENOMEM */, K::NetworkDown, K::AccessDenied}) {
    bool fail = true;
    StreamServer::Hooks hooks;
    hooks.send = [&](platform::Socket& client, const uint8_t* data, size_t size, size_t* count) {
      if (fail) return platform::OsStatus::of(failure);
      return client.send(data, size, count);
    };
    std::unique_ptr<StreamServer> server = make_server(StreamServer::kDefaultThreshold, hooks);
    const RecordingBuilder builder = payloads(20, 100);
    const std::vector<size_t>& calls = builder.write_sizes();
    LogLines log(LogLevel_Warn);
    {
      RawReader failing(server->address());
      ASSERT_TRUE(pump(*server, {}, [&] { return server->clients_accepted() == 1; }));
      testing::write_calls(*server, builder.bytes(), calls, 0, calls.size() / 2);
      EXPECT_FALSE(server->has_client());
      EXPECT_FALSE(server->broken());
    }
    const std::vector<std::string> warnings = log.messages_at(LogLevel_Warn);
    ASSERT_EQ(warnings.size(), 1u) << static_cast<int>(failure);
    EXPECT_TRUE(contains(warnings[0], "Streaming client dropped")) << warnings[0];
    EXPECT_TRUE(contains(warnings[0], "the recording goes on")) << warnings[0];
    fail = false;
    testing::write_calls(*server, builder.bytes(), calls, calls.size() / 2);
    EXPECT_TRUE(server->flush().ok());
    RawReader next(server->address());
    ASSERT_TRUE(
        pump(*server, {&next}, [&] { return next.bytes().size() == builder.bytes().size(); }));
    EXPECT_EQ(next.bytes(), builder.bytes());
  }
}

}  // namespace
}  // namespace tamsil
