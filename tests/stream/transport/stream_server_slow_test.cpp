// flush() with a client that stops reading gives up after a little more than
// 1000 ms, succeeds, and logs the undelivered tail at Warn.
// Its own process: it installs the log queue.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/log_queue.hpp"
#include "stream/support/loopback.hpp"
#include "stream/support/recording.hpp"
#include "stream/transport/stream_server.hpp"

namespace tamsil {
namespace {

std::vector<std::string> g_warnings;
void keep_warning(LogMessage message) {
  if (message.level == LogLevel_Warn) g_warnings.push_back(message.message);
}

TEST(StreamServerSlowTest, FlushGivesUpOnAStalledClient) {
  LogQueue::instance().init({LogLevel_Warn, 0});
  auto server = StreamServer::create(platform::SocketAddress::ipv4_loopback(0));
  ASSERT_TRUE(server.ok());
  testing::RawReader stalled((*server)->address(), 4096);
  ASSERT_TRUE(testing::eventually([&] {
    EXPECT_TRUE((*server)->write({}).ok());
    return (*server)->has_client();
  }));
  // 16 MiB of records, far more than the socket buffers take in while nobody
  // reads.
  testing::RecordingBuilder builder;
  for (int64_t i = 0; i < 16; ++i) {
    builder.payload(make_handle(1, 1), i, 0, testing::elements(1 << 20, 1, 5), false);
  }
  testing::write_calls(**server, builder.bytes(), builder.write_sizes());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE((*server)->flush().ok());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GT(took, std::chrono::milliseconds(1000));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
  EXPECT_TRUE((*server)->has_client());
  const uint64_t undelivered = (*server)->unsent();
  EXPECT_GT(undelivered, 0u);
  LogQueue::instance().drain(&keep_warning);
  ASSERT_EQ(g_warnings.size(), 1u);
  EXPECT_NE(g_warnings[0].find(std::to_string(undelivered) + " bytes"), std::string::npos)
      << g_warnings[0];
}

}  // namespace
}  // namespace tamsil
