// SocketAddress: an IP address with a port, as the TCP transport connects to
// and listens on. A plain value: no host names, no resolution, no OS state.
//
// parse() accepts exactly two forms:
//  - "a.b.c.d:port": four decimal octets 0-255 without leading zeros (so that
//    "010" cannot be read as octal by anyone), a colon, a decimal port;
//  - "[v6]:port": an IPv6 address in any of its text forms inside brackets,
//    optionally followed by "%" and a numeric scope id, then ":" and a port.
// The port is 0-65535 (0 asks the OS for a free port when listening). Anything
// else, a host name such as "localhost:6677" included, does not parse, and
// parse_error() gives the text to report for it.
//
// to_string() is the canonical text form: "127.0.0.1:6677", "[::1]:6677"
// (IPv6 in its shortest form, lower-case hexadecimal), which parse() reads
// back to the same address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsil::platform {

class SocketAddress {
 public:
  static std::optional<SocketAddress> parse(std::string_view text);
  // The error text for a `text` that parse() refused.
  static std::string parse_error(std::string_view text);

  static SocketAddress ipv4(std::array<uint8_t, 4> octets, uint16_t port);
  static SocketAddress ipv6(std::array<uint8_t, 16> bytes, uint16_t port, uint32_t scope_id = 0);
  // 127.0.0.1 and ::1 with `port`.
  static SocketAddress ipv4_loopback(uint16_t port) { return ipv4({127, 0, 0, 1}, port); }
  static SocketAddress ipv6_loopback(uint16_t port);

  bool is_ipv6() const { return ipv6_; }
  uint16_t port() const { return port_; }
  uint32_t scope_id() const { return scope_id_; }
  // The address bytes in network order: the first 4 for IPv4, all 16 for IPv6.
  const std::array<uint8_t, 16>& bytes() const { return bytes_; }
  SocketAddress with_port(uint16_t port) const;

  // 127.0.0.0/8, ::1, and 127.0.0.0/8 mapped into IPv6 (::ffff:127.x.y.z).
  bool is_loopback() const;

  std::string to_string() const;

  bool operator==(const SocketAddress&) const = default;

 private:
  SocketAddress() = default;

  std::array<uint8_t, 16> bytes_{};
  uint32_t scope_id_ = 0;
  uint16_t port_ = 0;
  bool ipv6_ = false;
};

}  // namespace tamsil::platform
