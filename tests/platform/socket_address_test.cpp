/*
 * Checks the text form of socket addresses: parse takes an IPv4 address with a port, or a
 * bracketed IPv6 address with a port, and yields an empty optional for other text. to_string
 * writes one canonical spelling, which parses back to an equal address. parse_error builds the
 * message for refused input, and further tests cover the loopback check and the factories for
 * loopback addresses.
 */
#include "platform/socket_address.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tamsil::platform {
namespace {

// One accepted input with what parse must make of it.
struct Parsed {
  const char* text;
  const char* canonical;
  bool ipv6;
  uint16_t port;
};

TEST(SocketAddressTest, ParsesBothFormsToTheirCanonicalText) {
  // Leading zeros are fine in a port ("007" is 7) though not in an IPv4 octet. In the last case
  // two runs of two zero groups are equally long, and the first becomes "::". IPv6 letters come
  // out in lower case, and a scope number after '%' is kept.
  const Parsed cases[] = {
      {"127.0.0.1:6677", "127.0.0.1:6677", false, 6677},
      {"0.0.0.0:0", "0.0.0.0:0", false, 0},
      {"255.255.255.255:65535", "255.255.255.255:65535", false, 65535},
      {"10.0.0.1:007", "10.0.0.1:7", false, 7},
      {"[::1]:6677", "[::1]:6677", true, 6677},
      {"[0:0:0:0:0:0:0:1]:80", "[::1]:80", true, 80},
      {"[FE80::0001]:1", "[fe80::1]:1", true, 1},
      {"[fe80::1%3]:1", "[fe80::1%3]:1", true, 1},
      {"[::ffff:127.0.0.1]:9", "[::ffff:127.0.0.1]:9", true, 9},
      {"[2001:db8:0:0:1:0:0:1]:443", "[2001:db8::1:0:0:1]:443", true, 443},
  };
  for (const Parsed& c : cases) {
    const std::optional<SocketAddress> address = SocketAddress::parse(c.text);
    ASSERT_TRUE(address.has_value()) << c.text;
    EXPECT_EQ(address->to_string(), c.canonical) << c.text;
    EXPECT_EQ(address->is_ipv6(), c.ipv6) << c.text;
    EXPECT_EQ(address->port(), c.port) << c.text;
    // The canonical text reads back to the same address.
    EXPECT_EQ(SocketAddress::parse(address->to_string()), address) << c.text;
  }
}

TEST(SocketAddressTest, RefusesEverythingElse) {
  // Most cases are one step away from a valid text. The scope 4294967296 is 2^32, one more than 32
  // bits can hold.
  const char* const cases[] = {
      "",
      "localhost:6677",  // host names are not resolved
      "C:recording.tamsil",
      "127.0.0.1",        // no port
      "127.0.0.1:",       //
      "127.0.0.1:65536",  // port out of range
      "127.0.0.1:123456",
      "127.0.0.1:-1",
      "127.0.0.1:+80",
      "127.0.0.1:80 ",
      " 127.0.0.1:80",
      "127.0.0.256:80",  // octet out of range
      "127.0.01:80",     // three octets, one with a leading zero
      "127.0.0.01:80",   // leading zero: octal to some parsers
      "1.2.3:80",
      "1.2.3.4.5:80",
      "1..2.3:80",
      "1.2.3.4:80:81",
      "::1:80",  // IPv6 without brackets
      "[::1]",
      "[::1]:",
      "[::1]80",
      "[::1:80",
      "[]:80",
      "[::g]:80",
      "[::1%]:80",
      "[::1%x]:80",
      "[::1%4294967296]:80",
      "[127.0.0.1]:80",
      "[::1]]:80",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(SocketAddress::parse(text).has_value()) << '"' << text << '"';
  }
  EXPECT_FALSE(SocketAddress::parse(std::string("127.0.0.1:80\0", 13)).has_value());
}

TEST(SocketAddressTest, ErrorTextNamesTheInputAndTheForms) {
  const std::string error = SocketAddress::parse_error("localhost:6677");
  // The message quotes the refused input and shows an example of each accepted form.
  EXPECT_NE(error.find("\"localhost:6677\""), std::string::npos) << error;
  EXPECT_NE(error.find("127.0.0.1:6677"), std::string::npos) << error;
  EXPECT_NE(error.find("[::1]:6677"), std::string::npos) << error;
}

TEST(SocketAddressTest, Loopback) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1:1", true},          {"127.255.0.9:1", true},  {"[::1]:1", true},
      {"[::ffff:127.0.0.2]:1", true}, {"0.0.0.0:1", false},     {"10.1.2.3:1", false},
      {"128.0.0.1:1", false},         {"[::]:1", false},        {"[::2]:1", false},
      {"[::ffff:10.0.0.1]:1", false}, {"[fe80::1%1]:1", false},
  };
  for (const auto& [text, loopback] : cases) {
    // The optional is used without a check, so each text in the table has to be one that parse
    // accepts.
    EXPECT_EQ(SocketAddress::parse(text)->is_loopback(), loopback) << text;
  }
  EXPECT_EQ(SocketAddress::ipv4_loopback(5).to_string(), "127.0.0.1:5");
  EXPECT_EQ(SocketAddress::ipv6_loopback(5).to_string(), "[::1]:5");
  EXPECT_EQ(SocketAddress::ipv4_loopback(5).with_port(6).port(), 6);
}

}  // namespace
}  // namespace tamsil::platform
