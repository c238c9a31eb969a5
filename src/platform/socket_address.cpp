/*
 * Turns endpoint text into address values and back, without touching the OS beyond the two inet
 * text conversions. The first character of the text picks one of two readers, and both check ports
 * through the same bounded decimal reader. A refused piece makes the whole parse empty, so no
 * partly filled address comes out. Successful readers finish in the ipv4() and ipv6() factories,
 * which set the fields that comparison, the loopback test and formatting rely on.
 */
#include "platform/socket_address.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <cstring>

namespace tamsil::platform {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of 1 to `max_digits` digits, at most `limit`; the whole of
// `text`.
std::optional<uint64_t> decimal(std::string_view text, size_t max_digits, uint64_t limit) {
  // The digit cap comes before the arithmetic, so `value` cannot overflow: ten digits reach at
  // most 9,999,999,999, well within 64 bits. Leading zeros pass here ("0080" is 80); ipv4_from()
  // refuses them itself.
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > limit) return std::nullopt;
  return value;
}

std::optional<uint16_t> port_from(std::string_view text) {
  const std::optional<uint64_t> port = decimal(text, 5, 65535);
  if (!port) return std::nullopt;
  return static_cast<uint16_t>(*port);
}

// Four dotted decimal octets; a leading zero is allowed only for "0" itself.
std::optional<std::array<uint8_t, 4>> ipv4_from(std::string_view text) {
  std::array<uint8_t, 4> octets{};
  for (size_t i = 0; i < 4; ++i) {
    const size_t dot = text.find('.');
    const bool last = i == 3;
    // The first three rounds need a dot and the fourth must not see one. "1.2.3" stops in the
    // third round, "1.2.3.4.5" in the fourth, where "4.5" is left. An empty part, as in "1..2.3",
    // is refused by decimal().
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const std::string_view part = last ? text : text.substr(0, dot);
    if (part.size() > 1 && part[0] == '0') return std::nullopt;
    const std::optional<uint64_t> value = decimal(part, 3, 255);
    if (!value) return std::nullopt;
    octets[i] = static_cast<uint8_t>(*value);
    if (!last) text.remove_prefix(dot + 1);
  }
  return octets;
}

std::optional<SocketAddress> parse_ipv6(std::string_view text) {
  // "[" address ["%" scope] "]:" port
  const size_t close = text.find(']');
  // When "]" ends the text, substr() yields an empty view rather than throwing, so the comparison
  // also covers a missing port. Once the colon is known to be there, `close + 2` is within the
  // text too.
  if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") return std::nullopt;
  const std::optional<uint16_t> port = port_from(text.substr(close + 2));
  if (!port) return std::nullopt;
  // Relies on parse() having seen "[" at index 0. For "[::1]:6677" `close` is 4, which leaves the
  // three characters "::1".
  std::string_view inside = text.substr(1, close - 1);
  uint32_t scope_id = 0;
  if (const size_t percent = inside.find('%'); percent != std::string_view::npos) {
    // Interface names such as "eth0" are refused, as is a "%" with nothing after it. Ten digits
    // can exceed 32 bits, so the limit is what makes the cast below lossless.
    const std::optional<uint64_t> scope = decimal(inside.substr(percent + 1), 10, UINT32_MAX);
    if (!scope) return std::nullopt;
    scope_id = static_cast<uint32_t>(*scope);
    inside = inside.substr(0, percent);
  }
  // The longest IPv6 text form, with an embedded IPv4 address, has 45 characters.
  if (inside.empty() || inside.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  // inet_pton() needs a terminated string, which a string_view does not promise. The size check
  // above leaves room for at least one of these zeros after the copy.
  char terminated[INET6_ADDRSTRLEN] = {};
  std::memcpy(terminated, inside.data(), inside.size());
  std::array<uint8_t, 16> bytes{};
  if (::inet_pton(AF_INET6, terminated, bytes.data()) != 1) return std::nullopt;
  return SocketAddress::ipv6(bytes, *port, scope_id);
}

std::optional<SocketAddress> parse_ipv4(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<std::array<uint8_t, 4>> octets = ipv4_from(text.substr(0, colon));
  const std::optional<uint16_t> port = port_from(text.substr(colon + 1));
  if (!octets || !port) return std::nullopt;
  return SocketAddress::ipv4(*octets, *port);
}

}  // namespace

std::optional<SocketAddress> SocketAddress::parse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text.front() == '[' ? parse_ipv6(text) : parse_ipv4(text);
}

std::string SocketAddress::parse_error(std::string_view text) {
  return "Invalid socket address \"" + std::string(text) +
         "\": expected an IPv4 address and port such as 127.0.0.1:6677, or a bracketed IPv6 "
         "address and port such as [::1]:6677 (host names are not resolved)";
}

SocketAddress SocketAddress::ipv4(std::array<uint8_t, 4> octets, uint16_t port) {
  SocketAddress address;
  // The other 12 bytes stay zero, so the defaulted comparison finds equal IPv4 addresses equal.
  std::memcpy(address.bytes_.data(), octets.data(), octets.size());
  address.port_ = port;
  return address;
}

SocketAddress SocketAddress::ipv6(std::array<uint8_t, 16> bytes, uint16_t port, uint32_t scope_id) {
  SocketAddress address;
  address.bytes_ = bytes;
  address.port_ = port;
  address.scope_id_ = scope_id;
  address.ipv6_ = true;
  return address;
}

SocketAddress SocketAddress::ipv6_loopback(uint16_t port) {
  std::array<uint8_t, 16> bytes{};
  bytes[15] = 1;
  return ipv6(bytes, port);
}

SocketAddress SocketAddress::with_port(uint16_t port) const {
  SocketAddress address = *this;
  address.port_ = port;
  return address;
}

bool SocketAddress::is_loopback() const {
  if (!ipv6_) return bytes_[0] == 127;
  static constexpr std::array<uint8_t, 16> kLoopback = {0, 0, 0, 0, 0, 0, 0, 0,
                                                        0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr std::array<uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0,    0,
                                                            0, 0, 0, 0, 0xFF, 0xFF};
  if (bytes_ == kLoopback) return true;
  return std::memcmp(bytes_.data(), kMappedPrefix.data(), kMappedPrefix.size()) == 0 &&
         bytes_[12] == 127;
}

std::string SocketAddress::to_string() const {
  const std::string port = std::to_string(port_);
  if (!ipv6_) {
    return std::to_string(bytes_[0]) + "." + std::to_string(bytes_[1]) + "." +
           std::to_string(bytes_[2]) + "." + std::to_string(bytes_[3]) + ":" + port;
  }
  char text[INET6_ADDRSTRLEN] = {};
  // inet_ntop cannot fail for AF_INET6 with a buffer of INET6_ADDRSTRLEN.
  ::inet_ntop(AF_INET6, bytes_.data(), text, sizeof text);
  std::string out = "[";
  out += text;
  // Zero means no scope and is also what parse_ipv6() assumes without "%", so leaving it out still
  // reads back equal. fe80::1 with scope 3 and port 80 becomes "[fe80::1%3]:80".
  if (scope_id_ != 0) out += "%" + std::to_string(scope_id_);
  return out + "]:" + port;
}

}  // namespace tamsil::platform
