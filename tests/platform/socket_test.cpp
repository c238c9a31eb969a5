// The socket layer over 127.0.0.1 (and ::1 where the machine has it), in one
// thread: every socket is non-blocking, and each wait is bounded.
#include "platform/socket.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace tamsil::platform {
namespace {

using std::chrono::milliseconds;

// An upper bound for a wait, generous so that a slow machine does not fail the tests.
constexpr auto kPatience = std::chrono::seconds(10);

// Waits up to kPatience for `readiness`.
bool becomes(const Socket& socket, Readiness readiness) {
  // Stays false when the time runs out, so callers can assert on the result directly.
  bool ready = false;
  EXPECT_TRUE(socket.wait(readiness, kPatience, &ready).ok());
  return ready;
}

// Tests listen on port 0, for which the OS picks a free port; this reads back the port it chose.
// The address set here first is only a placeholder.
SocketAddress bound_address(const Socket& socket) {
  SocketAddress address = SocketAddress::ipv4_loopback(0);
  EXPECT_TRUE(socket.local_address(&address).ok());
  return address;
}

// A connected pair over a listener on `loopback`.
struct Pair {
  // The listener stays open with the pair, so tests can still ask it for its address.
  Socket listener, client, server;
};

// Fills pair instead of returning it because ASSERT_ macros need a void function. A failed one
// leaves this function only, and the calling test goes on.
void connect_pair(const SocketAddress& loopback, Pair& pair) {
  ASSERT_TRUE(Socket::listen(loopback, 16, &pair.listener).ok());
  const SocketAddress address = bound_address(pair.listener);
  ASSERT_NE(address.port(), 0);
  bool pending = false;
  ASSERT_TRUE(Socket::connect(address, &pair.client, &pending).ok());
  // A non-blocking connect is settled once the socket is writable, whether it succeeded or failed.
  // Only take_error tells which, so it has to follow the wait.
  ASSERT_TRUE(becomes(pair.client, Readiness::Writable));
  // Starts as a failure, so the check below passes only if take_error stored a success.
  OsStatus error = OsStatus::of(OsErrorKind::Other);
  ASSERT_TRUE(pair.client.take_error(&error).ok());
  ASSERT_TRUE(error.ok()) << error.code();
  // accept does not block either: without this wait it could report WouldBlock.
  ASSERT_TRUE(becomes(pair.listener, Readiness::Readable));
  SocketAddress peer = SocketAddress::ipv4_loopback(0);
  ASSERT_TRUE(pair.listener.accept(&pair.server, &peer).ok());
  EXPECT_TRUE(peer.is_loopback());
  EXPECT_EQ(peer.is_ipv6(), loopback.is_ipv6());
  SocketAddress client_address = peer;
  ASSERT_TRUE(pair.client.local_address(&client_address).ok());
  // The address the listener saw must be the client's own, port included, which shows that the
  // accepted socket belongs to this client.
  EXPECT_EQ(peer, client_address);
}

// Does a single receive of up to 64 bytes, enough for the short texts sent here. On a timeout it
// returns a text that no test sends, so the comparison fails with a readable message.
std::string receive_text(Socket& socket) {
  if (!becomes(socket, Readiness::Readable)) return "<nothing arrived>";
  char buffer[64];
  size_t count = 0;
  EXPECT_TRUE(socket.receive(reinterpret_cast<uint8_t*>(buffer), sizeof buffer, &count).ok());
  return std::string(buffer, count);
}

void send_text(Socket& socket, const std::string& text) {
  size_t count = 0;
  ASSERT_TRUE(socket.send(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &count).ok());
  // Expects one send to take the whole text; that suits a few bytes on a fresh connection, while
  // larger data may be taken in part.
  ASSERT_EQ(count, text.size());
}

TEST(SocketTest, ConnectAcceptSendReceiveClose) {
  Pair pair;
  connect_pair(SocketAddress::ipv4_loopback(0), pair);
  uint8_t byte;
  // Starts at 1 to show that a receive which fails with WouldBlock sets the count to 0. Only the
  // status tells this from an orderly close, which also gives 0 bytes.
  size_t count = 1;
  EXPECT_EQ(pair.client.receive(&byte, 1, &count).kind(), OsErrorKind::WouldBlock)
      << "nothing sent yet";
  EXPECT_EQ(count, 0u);
  send_text(pair.server, "hello");
  EXPECT_EQ(receive_text(pair.client), "hello");
  send_text(pair.client, "back");
  EXPECT_EQ(receive_text(pair.server), "back");
  // An orderly close reads as 0 bytes, again and again.
  EXPECT_TRUE(pair.server.close().ok());
  EXPECT_FALSE(pair.server.is_open());
  ASSERT_TRUE(becomes(pair.client, Readiness::Readable));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(pair.client.receive(&byte, 1, &count).ok());
    EXPECT_EQ(count, 0u);
  }
  EXPECT_EQ(pair.server.receive(&byte, 1, &count).kind(), OsErrorKind::BadHandle);
}

TEST(SocketTest, NothingWaitingAndNothingConnected) {
  Socket listener;
  ASSERT_TRUE(Socket::listen(SocketAddress::ipv4_loopback(0), 16, &listener).ok());
  // Starts as true, so the wait has to clear it. A timeout of 0 only polls, and finding nothing
  // ready is still a success.
  bool ready = true;
  EXPECT_TRUE(listener.wait(Readiness::Readable, std::chrono::nanoseconds(0), &ready).ok());
  EXPECT_FALSE(ready);
  Socket accepted;
  // The peer address is optional: null is passed by a caller that does not want it.
  EXPECT_EQ(listener.accept(&accepted, nullptr).kind(), OsErrorKind::WouldBlock);
  EXPECT_FALSE(accepted.is_open());

  Socket unconnected;
  // open makes a socket without connecting it, so receive reports NotConnected and not BadHandle.
  ASSERT_TRUE(Socket::open(SocketAddress::ipv4_loopback(0), &unconnected).ok());
  uint8_t byte;
  size_t count = 0;
  EXPECT_EQ(unconnected.receive(&byte, 1, &count).kind(), OsErrorKind::NotConnected);
}

// What the client's connection states rest on: a refused connect is pending
// first, then ready with Refused as its error, and reads as a close
// afterwards.
TEST(SocketTest, RefusedConnectShowsThroughTheSocketError) {
  SocketAddress address = SocketAddress::ipv4_loopback(0);
  {
    // The listener lives only in this block. Afterwards its port is known but nobody listens
    // there, so a connect to it is refused.
    Socket listener;
    ASSERT_TRUE(Socket::listen(address, 1, &listener).ok());
    address = bound_address(listener);
  }
  Socket client;
  bool pending = false;
  const OsStatus started = Socket::connect(address, &client, &pending);
  // Some systems can refuse a loopback connect within the call itself, and then there is no
  // pending state to test.
  if (started.kind() == OsErrorKind::Refused) GTEST_SKIP() << "refused before connect returned";
  ASSERT_TRUE(started.ok()) << started.code();
  ASSERT_TRUE(becomes(client, Readiness::Writable));
  OsStatus error;
  ASSERT_TRUE(client.take_error(&error).ok());
  EXPECT_EQ(error.kind(), OsErrorKind::Refused);
  uint8_t byte;
  size_t count = 1;
  // take_error has already fetched the error, so receive no longer reports it and reads 0 bytes.
  EXPECT_TRUE(client.receive(&byte, 1, &count).ok());
  EXPECT_EQ(count, 0u);
}

TEST(SocketTest, PortInUse) {
  Socket first;
  ASSERT_TRUE(Socket::listen(SocketAddress::ipv4_loopback(0), 16, &first).ok());
  Socket second;
  // bound_address gives the port the first listener really got; asking for port 0 again would just
  // yield another free one.
  EXPECT_EQ(Socket::listen(bound_address(first), 16, &second).kind(), OsErrorKind::AddressInUse);
  EXPECT_FALSE(second.is_open());
}

// A reset reaches the reader as Reset once; a writer to a peer that went
// away gets an error, never SIGPIPE (which would end this process).
TEST(SocketTest, ResetPeer) {
  Pair pair;
  connect_pair(SocketAddress::ipv4_loopback(0), pair);
  // Drops the connection with a reset in place of the orderly close, which the client would read
  // as 0 bytes.
  EXPECT_TRUE(pair.server.close_with_reset().ok());
  ASSERT_TRUE(becomes(pair.client, Readiness::Readable));
  uint8_t byte = 0;
  size_t count = 0;
  const OsStatus first = pair.client.receive(&byte, 1, &count);
#ifdef _WIN32
  // Wine passes the host's reset on as an orderly close.
  EXPECT_TRUE(first.kind() == OsErrorKind::Reset || (first.ok() && count == 0)) << first.code();
#else
  EXPECT_EQ(first.kind(), OsErrorKind::Reset);
#endif
  // The reset was handed over by the receive before, so from here on the connection reads as
  // closed.
  EXPECT_TRUE(pair.client.receive(&byte, 1, &count).ok());
  EXPECT_EQ(count, 0u);
  const OsStatus sent = pair.client.send(&byte, 1, &count);
  EXPECT_TRUE(sent.kind() == OsErrorKind::Closed || sent.kind() == OsErrorKind::Reset)
      << sent.code();
}

TEST(SocketTest, SendTakesWhatFitsAndThenWouldBlock) {
  Pair pair;
  connect_pair(SocketAddress::ipv4_loopback(0), pair);
  // A small send buffer makes the connection fill up after less data. The client never reads, so
  // what is sent stays in the buffers of both ends.
  ASSERT_TRUE(pair.server.set_send_buffer(4096).ok());
  const std::vector<uint8_t> bytes(1 << 20, 7);
  size_t total = 0;
  OsStatus code;
  // Ends at the first status that is not a success. The limit of 1000 sends of 1 MiB each keeps
  // the loop finite should WouldBlock never come.
  for (int i = 0; i < 1000 && code.ok(); ++i) {
    size_t count = 0;
    code = pair.server.send(bytes.data(), bytes.size(), &count);
    total += count;
  }
  EXPECT_EQ(code.kind(), OsErrorKind::WouldBlock);
  EXPECT_GT(total, 0u);
  bool ready = true;
  // The buffers are still full, so a short wait must time out with ready cleared. The timeout is a
  // success, as in every wait.
  EXPECT_TRUE(pair.server.wait(Readiness::Writable, milliseconds(1), &ready).ok());
  EXPECT_FALSE(ready);
}

// TCP_NODELAY is off on a new connection and turns on and off again, on
// either end; a closed socket refuses it.
TEST(SocketTest, NoDelayTurnsOnAndOff) {
  Pair pair;
  connect_pair(SocketAddress::ipv4_loopback(0), pair);
  for (Socket* socket : {&pair.client, &pair.server}) {
    bool on = true;
    ASSERT_TRUE(socket->no_delay(&on).ok());
    EXPECT_FALSE(on) << "the default";
    // With the option off at the start, each of the three values differs from the one before, so a
    // setting that did nothing would be noticed.
    for (bool wanted : {true, false, true}) {
      ASSERT_TRUE(socket->set_no_delay(wanted).ok());
      ASSERT_TRUE(socket->no_delay(&on).ok());
      EXPECT_EQ(on, wanted);
    }
  }
  Socket closed;
  EXPECT_EQ(closed.set_no_delay(true).kind(), OsErrorKind::BadHandle);
}

TEST(SocketTest, Ipv6Loopback) {
  Socket probe;
  // Tries IPv6 before connect_pair does, whose assertions would turn a machine without ::1 into a
  // failure instead of a skip.
  const OsStatus code = Socket::listen(SocketAddress::ipv6_loopback(0), 1, &probe);
  if (code.kind() == OsErrorKind::AddressUnavailable ||
      code.kind() == OsErrorKind::FamilyUnsupported) {
    GTEST_SKIP() << "no IPv6 loopback";
  }
  ASSERT_TRUE(code.ok()) << code.code();
  EXPECT_TRUE(probe.close().ok());
  Pair pair;
  connect_pair(SocketAddress::ipv6_loopback(0), pair);
  send_text(pair.server, "six");
  EXPECT_EQ(receive_text(pair.client), "six");
  EXPECT_TRUE(bound_address(pair.listener).to_string().starts_with("[::1]:"));
}

}  // namespace
}  // namespace tamsil::platform
