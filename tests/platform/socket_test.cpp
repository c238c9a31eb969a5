// The socket layer over 127.0.0.1 (and ::1 where the machine has it), in one
// thread: every socket is non-blocking, and each wait is bounded.
#include "platform/socket.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace tamsil::platform {
namespace {

using std::chrono::milliseconds;

constexpr auto kPatience = std::chrono::seconds(10);

// Waits up to kPatience for `readiness`.
bool becomes(const Socket& socket, Readiness readiness) {
  bool ready = false;
  EXPECT_EQ(socket.wait(readiness, kPatience, &ready), 0);
  return ready;
}

SocketAddress bound_address(const Socket& socket) {
  SocketAddress address = SocketAddress::ipv4_loopback(0);
  EXPECT_EQ(socket.local_address(&address), 0);
  return address;
}

// A connected pair over a listener on `loopback`.
struct Pair {
  Socket listener, client, server;
};

void connect_pair(const SocketAddress& loopback, Pair& pair) {
  ASSERT_EQ(Socket::listen(loopback, 16, &pair.listener), 0);
  const SocketAddress address = bound_address(pair.listener);
  ASSERT_NE(address.port(), 0);
  bool pending = false;
  ASSERT_EQ(Socket::connect(address, &pair.client, &pending), 0);
  ASSERT_TRUE(becomes(pair.client, Readiness::Writable));
  int error = -1;
  ASSERT_EQ(pair.client.take_error(&error), 0);
  ASSERT_EQ(error, 0);
  ASSERT_TRUE(becomes(pair.listener, Readiness::Readable));
  SocketAddress peer = SocketAddress::ipv4_loopback(0);
  ASSERT_EQ(pair.listener.accept(&pair.server, &peer), 0);
  EXPECT_TRUE(peer.is_loopback());
  EXPECT_EQ(peer.is_ipv6(), loopback.is_ipv6());
  SocketAddress client_address = peer;
  ASSERT_EQ(pair.client.local_address(&client_address), 0);
  EXPECT_EQ(peer, client_address);
}

std::string receive_text(Socket& socket) {
  if (!becomes(socket, Readiness::Readable)) return "<nothing arrived>";
  char buffer[64];
  size_t count = 0;
  EXPECT_EQ(socket.receive(reinterpret_cast<uint8_t*>(buffer), sizeof buffer, &count), 0);
  return std::string(buffer, count);
}

void send_text(Socket& socket, const std::string& text) {
  size_t count = 0;
  ASSERT_EQ(socket.send(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &count), 0);
  ASSERT_EQ(count, text.size());
}

TEST(SocketTest, ConnectAcceptSendReceiveClose) {
  Pair pair;
  connect_pair(SocketAddress::ipv4_loopback(0), pair);
  uint8_t byte;
  size_t count = 1;
  EXPECT_EQ(pair.client.receive(&byte, 1, &count), EAGAIN) << "nothing sent yet";
  EXPECT_EQ(count, 0u);
  send_text(pair.server, "hello");
  EXPECT_EQ(receive_text(pair.client), "hello");
  send_text(pair.client, "back");
  EXPECT_EQ(receive_text(pair.server), "back");
  // An orderly close reads as 0 bytes, again and again.
  EXPECT_EQ(pair.server.close(), 0);
  EXPECT_FALSE(pair.server.is_open());
  ASSERT_TRUE(becomes(pair.client, Readiness::Readable));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(pair.client.receive(&byte, 1, &count), 0);
    EXPECT_EQ(count, 0u);
  }
  EXPECT_EQ(pair.server.receive(&byte, 1, &count), EBADF);
}

TEST(SocketTest, NothingWaitingAndNothingConnected) {
  Socket listener;
  ASSERT_EQ(Socket::listen(SocketAddress::ipv4_loopback(0), 16, &listener), 0);
  bool ready = true;
  EXPECT_EQ(listener.wait(Readiness::Readable, std::chrono::nanoseconds(0), &ready), 0);
  EXPECT_FALSE(ready);
  Socket accepted;
  EXPECT_EQ(listener.accept(&accepted, nullptr), EAGAIN);
  EXPECT_FALSE(accepted.is_open());

  Socket unconnected;
  ASSERT_EQ(Socket::open(SocketAddress::ipv4_loopback(0), &unconnected), 0);
  uint8_t byte;
  size_t count = 0;
  EXPECT_EQ(unconnected.receive(&byte, 1, &count), ENOTCONN);
}

// What the client's connection states rest on: a refused connect is pending
// first, then ready with ECONNREFUSED as its error, and reads as a close
// afterwards.
TEST(SocketTest, RefusedConnectShowsThroughTheSocketError) {
  SocketAddress address = SocketAddress::ipv4_loopback(0);
  {
    Socket listener;
    ASSERT_EQ(Socket::listen(address, 1, &listener), 0);
    address = bound_address(listener);
  }
  Socket client;
  bool pending = false;
  const int started = Socket::connect(address, &client, &pending);
  if (started == ECONNREFUSED) GTEST_SKIP() << "refused before connect returned";
  ASSERT_EQ(started, 0);
  ASSERT_TRUE(becomes(client, Readiness::Writable));
  int error = 0;
  ASSERT_EQ(client.take_error(&error), 0);
  EXPECT_EQ(error, ECONNREFUSED);
  uint8_t byte;
  size_t count = 1;
  EXPECT_EQ(client.receive(&byte, 1, &count), 0);
  EXPECT_EQ(count, 0u);
}

TEST(SocketTest, PortInUse) {
  Socket first;
  ASSERT_EQ(Socket::listen(SocketAddress::ipv4_loopback(0), 16, &first), 0);
  Socket second;
  EXPECT_EQ(Socket::listen(bound_address(first), 16, &second), EADDRINUSE);
  EXPECT_FALSE(second.is_open());
}

// A reset reaches the reader as ECONNRESET once; a writer to a peer that went
// away gets an error, never SIGPIPE (which would end this process).
TEST(SocketTest, ResetPeer) {
  Pair pair;
  connect_pair(SocketAddress::ipv4_loopback(0), pair);
  EXPECT_EQ(pair.server.close_with_reset(), 0);
  ASSERT_TRUE(becomes(pair.client, Readiness::Readable));
  uint8_t byte = 0;
  size_t count = 0;
  EXPECT_EQ(pair.client.receive(&byte, 1, &count), ECONNRESET);
  EXPECT_EQ(pair.client.receive(&byte, 1, &count), 0);
  EXPECT_EQ(count, 0u);
  const int sent = pair.client.send(&byte, 1, &count);
  EXPECT_TRUE(sent == EPIPE || sent == ECONNRESET) << sent;
}

TEST(SocketTest, SendTakesWhatFitsAndThenWouldBlock) {
  Pair pair;
  connect_pair(SocketAddress::ipv4_loopback(0), pair);
  ASSERT_EQ(pair.server.set_send_buffer(4096), 0);
  const std::vector<uint8_t> bytes(1 << 20, 7);
  size_t total = 0;
  int code = 0;
  for (int i = 0; i < 1000 && code == 0; ++i) {
    size_t count = 0;
    code = pair.server.send(bytes.data(), bytes.size(), &count);
    total += count;
  }
  EXPECT_EQ(code, EAGAIN);
  EXPECT_GT(total, 0u);
  bool ready = true;
  EXPECT_EQ(pair.server.wait(Readiness::Writable, milliseconds(1), &ready), 0);
  EXPECT_FALSE(ready);
}

TEST(SocketTest, Ipv6Loopback) {
  Socket probe;
  const int code = Socket::listen(SocketAddress::ipv6_loopback(0), 1, &probe);
  if (code == EADDRNOTAVAIL || code == EAFNOSUPPORT) GTEST_SKIP() << "no IPv6 loopback";
  ASSERT_EQ(code, 0);
  probe.close();
  Pair pair;
  connect_pair(SocketAddress::ipv6_loopback(0), pair);
  send_text(pair.server, "six");
  EXPECT_EQ(receive_text(pair.client), "six");
  EXPECT_TRUE(bound_address(pair.listener).to_string().starts_with("[::1]:"));
}

}  // namespace
}  // namespace tamsil::platform
