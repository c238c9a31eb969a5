// The OS's sockaddr form of a SocketAddress and back, for the socket code of
// each platform (internal to the platform layer). The sockaddr structures
// are the same on POSIX systems and Windows; only their headers differ.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "platform/socket_address.hpp"

namespace tamsil::platform {

struct RawAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
};

RawAddress raw_from(const SocketAddress& address);

// The address in `raw`; false for a family other than IPv4 and IPv6.
bool address_from(const RawAddress& raw, SocketAddress* out);

// AF_INET or AF_INET6.
int family_of(const SocketAddress& address);

}  // namespace tamsil::platform
