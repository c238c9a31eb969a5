// The TCP client against raw loopback listeners, in one thread. The reconnect
// policy runs on a clock the tests move; the same policy on the steady clock
// is in net_client_slow_test.cpp.
#include "stream/transport/net_client.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "stream/support/log_lines.hpp"
#include "stream/support/loopback.hpp"
#include "stream/transport/stream_mirror.hpp"

namespace tamsil {
namespace {

using platform::Readiness;
using platform::Socket;
using platform::SocketAddress;
using std::chrono::milliseconds;
using testing::eventually;
using testing::LogLines;

// A clock that moves only when the test moves it.
struct FakeClock {
  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>();

  NetClient::Clock clock() const {
    return [now = now] { return *now; };
  }
  void set(milliseconds since_start) {
    *now = std::chrono::steady_clock::time_point() + since_start;
  }
};

std::vector<uint8_t> counting_bytes(size_t count, uint8_t first) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

class NetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Socket::listen(SocketAddress::ipv4_loopback(0), 16, &listener_).ok());
    address_ = SocketAddress::ipv4_loopback(0);
    ASSERT_TRUE(listener_.local_address(&address_).ok());
  }

  std::unique_ptr<NetClient> connect(std::unique_ptr<MirrorOutput> mirror = nullptr) {
    auto client = NetClient::connect(address_, std::move(mirror), clock_.clock());
    EXPECT_TRUE(client.ok());
    return client.ok() ? std::move(client).value() : nullptr;
  }

  // Accepts the client's connection as `peer_`.
  void accept() {
    bool ready = false;
    ASSERT_TRUE(listener_.wait(Readiness::Readable, testing::kPatience, &ready).ok());
    ASSERT_TRUE(ready);
    ASSERT_TRUE(listener_.accept(&peer_, nullptr).ok());
  }

  void send(const std::vector<uint8_t>& bytes) {
    size_t count = 0;
    ASSERT_TRUE(peer_.send(bytes.data(), bytes.size(), &count).ok());
    ASSERT_EQ(count, bytes.size());
  }

  // Steps until the client holds `size` bytes; returns the last count.
  uint64_t receive_until(NetClient& client, size_t size) {
    uint64_t count = 0;
    EXPECT_TRUE(eventually([&] {
      auto step = client.receive();
      EXPECT_TRUE(step.ok()) << step.error().render();
      if (!step.ok()) return true;
      count = *step;
      return client.buffer().size() >= size;
    }));
    EXPECT_EQ(client.buffer().size(), size);
    return count;
  }

  FakeClock clock_;
  Socket listener_;
  SocketAddress address_ = SocketAddress::ipv4_loopback(0);
  Socket peer_;
};

// Only steps that read count, a read of 0 bytes (the writer closed) included;
// a step with nothing ready returns the previous count. Nothing reconnects.
TEST_F(NetClientTest, CountsTheStepsThatRead) {
  std::unique_ptr<NetClient> client = connect();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(*client->receive(), 0u) << "nothing sent yet";
  accept();
  ASSERT_TRUE(eventually([&] {
    EXPECT_EQ(*client->receive(), 0u);
    return client->state() == NetClient::State::Connected;
  }));
  const std::vector<uint8_t> first = counting_bytes(10, 0);
  send(first);
  EXPECT_EQ(receive_until(*client, 10), 1u);
  EXPECT_EQ(*client->receive(), 1u) << "nothing new";
  send(counting_bytes(20, 10));
  EXPECT_EQ(receive_until(*client, 30), 2u);
  const std::span<const uint8_t> bytes = client->buffer().bytes();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), counting_bytes(30, 0));

  ASSERT_TRUE(peer_.close().ok());
  ASSERT_TRUE(eventually([&] { return *client->receive() == 3u; }));
  EXPECT_EQ(*client->receive(), 4u) << "every read of 0 bytes counts";
  EXPECT_EQ(client->attempts(), 0u);
  EXPECT_EQ(client->buffer().size(), 30u);
}

// A step reads at most 1 MiB, however much is waiting.
TEST_F(NetClientTest, StepReadsAtMostOneMebibyte) {
  std::unique_ptr<NetClient> client = connect();
  accept();
  const std::vector<uint8_t> bytes = counting_bytes(3 * NetClient::kChunkSize, 9);
  size_t sent = 0;
  uint64_t previous_size = 0;
  ASSERT_TRUE(eventually([&] {
    size_t count = 0;
    const platform::OsStatus code = peer_.send(bytes.data() + sent, bytes.size() - sent, &count);
    EXPECT_TRUE(code.ok() || code.kind() == OsErrorKind::WouldBlock) << code.code();
    sent += count;
    EXPECT_TRUE(client->receive().ok());
    EXPECT_LE(client->buffer().size() - previous_size, NetClient::kChunkSize);
    previous_size = client->buffer().size();
    return previous_size == bytes.size();
  }));
  const std::span<const uint8_t> received = client->buffer().bytes();
  EXPECT_EQ(std::vector<uint8_t>(received.begin(), received.end()), bytes);
  EXPECT_GE(client->receives(), 3u);
}

// A reset is reported with the OS's text; the client does not reconnect.
TEST_F(NetClientTest, ResetIsReportedAndNotReconnected) {
  std::unique_ptr<NetClient> client = connect();
  accept();
  send(counting_bytes(5, 0));
  receive_until(*client, 5);
  ASSERT_TRUE(peer_.close_with_reset().ok());
  Result<uint64_t> step = uint64_t{0};
  const bool failed = eventually([&] {
    step = client->receive();
    return !step.ok();
  });
#ifdef _WIN32
  // Wine passes the host's reset on as an orderly close at times.
  if (!failed) GTEST_SKIP() << "the reset arrived as an orderly close, as Wine may report it";
#endif
  ASSERT_TRUE(failed);
  EXPECT_EQ(step.error().kind(), ErrorKind::Os);
  EXPECT_EQ(step.error().os_kind(), OsErrorKind::Reset);
  clock_.set(milliseconds(10000));
  EXPECT_TRUE(client->receive().ok()) << "the kernel reports a closed connection from then on";
  EXPECT_EQ(client->attempts(), 0u);
}

struct PolicyStep {
  int at_ms;  // on the client's clock; the client connected at 0
  uint64_t attempts;
  bool fails;
};

// Against a port where nothing listens: a reconnection strictly more than
// 2 s after the last attempt; the first passes silently, from the second on
// every step fails, and reconnections go on every 2 s.
TEST(NetClientPolicyTest, ReconnectsEveryTwoSecondsAndFailsFromTheSecondReconnection) {
  FakeClock clock;
  auto client = NetClient::connect(testing::closed_port(), nullptr, clock.clock());
  ASSERT_TRUE(client.ok()) << "a refused connect is not an error of the constructor";
  const PolicyStep steps[] = {
      {0, 0, false},    {1000, 0, false}, {2000, 0, false}, {2001, 1, false}, {3000, 1, false},
      {4001, 1, false}, {4002, 2, true},  {4500, 2, true},  {6002, 2, true},  {6003, 3, true},
  };
  for (const PolicyStep& step : steps) {
    clock.set(milliseconds(step.at_ms));
    Result<uint64_t> received = (*client)->receive();
    EXPECT_EQ((*client)->attempts(), step.attempts) << "at " << step.at_ms << " ms";
    EXPECT_NE((*client)->state(), NetClient::State::Connected);
    if (step.fails) {
      ASSERT_FALSE(received.ok()) << "at " << step.at_ms << " ms";
      EXPECT_EQ(received.error().message(), "Could not connect to destination.");
      EXPECT_EQ(received.error().cause_count(), 0u);
    } else {
      ASSERT_TRUE(received.ok()) << "at " << step.at_ms << " ms: " << received.error().render();
      EXPECT_EQ(*received, 0u);
    }
  }
}

// The reconnection reaches a writer that started listening after the first
// attempt, and the stream flows on the new connection.
TEST(NetClientPolicyTest, ReconnectionReachesALaterListener) {
  FakeClock clock;
  const SocketAddress address = testing::closed_port();
  auto client = NetClient::connect(address, nullptr, clock.clock());
  ASSERT_TRUE(client.ok());
  EXPECT_TRUE((*client)->receive().ok());
  Socket listener;
  ASSERT_TRUE(Socket::listen(address, 16, &listener).ok());
  EXPECT_TRUE((*client)->receive().ok());
  EXPECT_EQ((*client)->attempts(), 0u) << "not yet 2 s";
  clock.set(milliseconds(2001));
  EXPECT_TRUE((*client)->receive().ok());
  EXPECT_EQ((*client)->attempts(), 1u);
  bool ready = false;
  ASSERT_TRUE(listener.wait(Readiness::Readable, testing::kPatience, &ready).ok());
  Socket peer;
  ASSERT_TRUE(listener.accept(&peer, nullptr).ok());
  const std::vector<uint8_t> bytes = counting_bytes(16, 1);
  size_t count = 0;
  ASSERT_TRUE(peer.send(bytes.data(), bytes.size(), &count).ok());
  ASSERT_TRUE(eventually([&] {
    EXPECT_TRUE((*client)->receive().ok());
    return (*client)->buffer().size() == bytes.size();
  }));
  EXPECT_EQ((*client)->state(), NetClient::State::Connected);
  EXPECT_EQ((*client)->receives(), 1u);
}

// A connect the listener's full queue leaves pending is not connected: steps
// succeed without reading, until the policy's interval has passed.
TEST(NetClientPolicyTest, PendingConnectIsNotConnected) {
  Socket listener;
  ASSERT_TRUE(Socket::listen(SocketAddress::ipv4_loopback(0), 0, &listener).ok());
  SocketAddress address = SocketAddress::ipv4_loopback(0);
  ASSERT_TRUE(listener.local_address(&address).ok());
  // Fill the queue: connections that complete but are never accepted.
  std::vector<Socket> queued(2);
  for (Socket& socket : queued) {
    bool pending = false;
    ASSERT_TRUE(Socket::connect(address, &socket, &pending).ok());
  }
  FakeClock clock;
  auto client = NetClient::connect(address, nullptr, clock.clock());
  ASSERT_TRUE(client.ok());
  std::this_thread::sleep_for(milliseconds(50));
  for (int i = 0; i < 3; ++i) {
    Result<uint64_t> step = (*client)->receive();
    ASSERT_TRUE(step.ok());
    EXPECT_EQ(*step, 0u);
  }
  if ((*client)->state() != NetClient::State::Connecting) {
    GTEST_SKIP() << "the kernel completed the connect despite the full queue";
  }
  clock.set(milliseconds(2001));
  EXPECT_TRUE((*client)->receive().ok());
  EXPECT_EQ((*client)->attempts(), 1u);
}

class MirrorTest : public NetClientTest {
 protected:
  void SetUp() override {
    NetClientTest::SetUp();
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("tamsil-mirror-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::vector<uint8_t> file(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
};

// Steps of 10 and 20 bytes, then the writer's close: the mirror file holds
// the 30 bytes in order once the client is gone.
TEST_F(MirrorTest, MirrorFileHoldsTheStreamAsReceived) {
  const std::filesystem::path path = dir_ / "mirror.tamsil";
  auto output = FileMirrorOutput::create(path.string());
  ASSERT_TRUE(output.ok());
  std::unique_ptr<NetClient> client = connect(std::move(output).value());
  accept();
  send(counting_bytes(10, 0));
  receive_until(*client, 10);
  send(counting_bytes(20, 10));
  receive_until(*client, 30);
  ASSERT_TRUE(peer_.close().ok());
  ASSERT_TRUE(eventually([&] { return *client->receive() == 3u; }));
  client.reset();
  EXPECT_EQ(file(path), counting_bytes(30, 0));
}

// A mirror write that fails is reported once, behind "I/O error"; the step
// still counts (its bytes are received and read by the next pass), the
// following steps write the missing bytes again without reporting, and once
// writes succeed the mirror holds the stream, without a hole.
TEST_F(MirrorTest, FailedMirrorIsReportedOnceAndWrittenAgain) {
  auto state = std::make_shared<testing::SharedMirror::State>();
  state->failures = {1, 2};
  state->partial = 100;
  std::unique_ptr<NetClient> client = connect(std::make_unique<testing::SharedMirror>(state));
  accept();
  const std::vector<uint8_t> stream = counting_bytes(20005, 0);
  send({stream.begin(), stream.begin() + 10000});
  receive_until(*client, 10000);
  EXPECT_EQ(state->writes, 1u) << "10000 bytes are more than a batch";
  send({stream.begin() + 10000, stream.begin() + 20000});
  Result<uint64_t> step = uint64_t{0};
  ASSERT_TRUE(eventually([&] {
    step = client->receive();
    return !step.ok();
  }));
  EXPECT_TRUE(step.error().has_io_context());
  EXPECT_EQ(step.error().message(), "I/O error");
  EXPECT_EQ(step.error().cause(0).os_kind, OsErrorKind::NoSpace);
  EXPECT_EQ(state->writes, 2u);
  EXPECT_TRUE(client->mirror()->failing());
  const uint64_t counted = client->receives();
  EXPECT_GE(counted, 2u) << "the step that received the bytes counts";
  receive_until(*client, 20000);
  ASSERT_TRUE(eventually([&] {
    EXPECT_TRUE(client->receive().ok()) << "the failure is reported once";
    return !client->mirror()->failing();
  }));
  EXPECT_EQ(state->writes, 4u) << "one write per step until the output took the bytes";
  EXPECT_EQ(client->mirror()->written(), 20000u);
  EXPECT_EQ(state->file, std::vector<uint8_t>(stream.begin(), stream.begin() + 20000));
  send({stream.begin() + 20000, stream.end()});
  receive_until(*client, stream.size());
  EXPECT_EQ(state->writes, 4u) << "5 bytes wait for a batch";
  client.reset();
  EXPECT_TRUE(state->closed);
  EXPECT_EQ(state->file, stream);
  EXPECT_EQ(state->holes, 0u);
}

// The end of the connection is logged once: at Info when the writer closed
// it, at Warn (besides the error of the step that finds it) when it was
// reset. Later steps read 0 bytes and log nothing.
TEST_F(NetClientTest, EndOfTheStreamIsLoggedOnce) {
  struct EndCase {
    bool reset;
    LogLevel level;
    const char* text;
  };
  const EndCase cases[] = {{false, LogLevel_Info, "has ended after 7 bytes"},
                           {true, LogLevel_Warn, "was cut off after 7 bytes"}};
  for (const EndCase& c : cases) {
    LogLines log(LogLevel_Info);
    std::unique_ptr<NetClient> client = connect();
    accept();
    send(counting_bytes(7, 0));
    receive_until(*client, 7);
    EXPECT_FALSE(client->ended());
    EXPECT_TRUE(log.drain().empty());
    ASSERT_TRUE((c.reset ? peer_.close_with_reset() : peer_.close()).ok());
    bool failed = false;
    ASSERT_TRUE(eventually([&] {
      Result<uint64_t> step = client->receive();
      failed = failed || !step.ok();
      return client->ended();
    }));
#ifdef _WIN32
    // Wine passes the host's reset on as an orderly close at times.
    if (c.reset && !failed) GTEST_SKIP() << "the reset arrived as an orderly close";
#endif
    EXPECT_EQ(failed, c.reset) << "a reset is the error of its step";
    for (int i = 0; i < 3; ++i) {
      // Linux reads 0 bytes from then on; Windows may report the reset again.
      Result<uint64_t> later = client->receive();
      if (!c.reset) {
        EXPECT_TRUE(later.ok());
      }
    }
    const std::vector<LogLines::Line> lines = log.drain();
    ASSERT_EQ(lines.size(), 1u) << c.text;
    EXPECT_EQ(lines[0].level, c.level);
    EXPECT_NE(lines[0].message.find(c.text), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find(address_.to_string()), std::string::npos) << lines[0].message;
  }
}

// The client's socket sends without delay (TCP_NODELAY); so does the
// server's end of it, see the stream server tests.
TEST_F(NetClientTest, ConnectionsAreMadeWithoutDelay) {
  std::unique_ptr<NetClient> client = connect();
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->no_delay());
}

}  // namespace
}  // namespace tamsil
