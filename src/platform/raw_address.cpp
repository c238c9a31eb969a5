/*
 * Converts addresses to and from the sockaddr layout: ports are swapped between host and network
 * order, address bytes are copied as they stand.
 */
#include "platform/raw_address.hpp"

#include <cstring>

namespace tamsil::platform {

RawAddress raw_from(const SocketAddress& address) {
  RawAddress raw;
  if (address.is_ipv6()) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(address.port());
    in6.sin6_scope_id = address.scope_id();
    std::memcpy(&in6.sin6_addr, address.bytes().data(), 16);
    // Copying a filled, typed structure into the storage avoids writing through a cast pointer.
    // The length is that of the family's own structure, not of the whole storage, and goes to
    // bind() and connect() with it.
    std::memcpy(&raw.storage, &in6, sizeof in6);
    raw.length = sizeof in6;
  } else {
    sockaddr_in in4{};
    in4.sin_family = AF_INET;
    in4.sin_port = htons(address.port());
    std::memcpy(&in4.sin_addr, address.bytes().data(), 4);
    std::memcpy(&raw.storage, &in4, sizeof in4);
    raw.length = sizeof in4;
  }
  return raw;
}

bool address_from(const RawAddress& raw, SocketAddress* out) {
  // The family alone decides; raw.length is not read, as accept() and local_address() keep the
  // length in a variable of their own and leave that field 0.
  if (raw.storage.ss_family == AF_INET) {
    sockaddr_in in4;
    std::memcpy(&in4, &raw.storage, sizeof in4);
    std::array<uint8_t, 4> octets;
    std::memcpy(octets.data(), &in4.sin_addr, 4);
    *out = SocketAddress::ipv4(octets, ntohs(in4.sin_port));
    return true;
  }
  if (raw.storage.ss_family == AF_INET6) {
    sockaddr_in6 in6;
    std::memcpy(&in6, &raw.storage, sizeof in6);
    std::array<uint8_t, 16> bytes;
    std::memcpy(bytes.data(), &in6.sin6_addr, 16);
    *out = SocketAddress::ipv6(bytes, ntohs(in6.sin6_port), in6.sin6_scope_id);
    return true;
  }
  // *out stays as it was, so each caller chooses its own answer: local_address() reports
  // FamilyUnsupported.
  return false;
}

int family_of(const SocketAddress& address) { return address.is_ipv6() ? AF_INET6 : AF_INET; }

}  // namespace tamsil::platform
