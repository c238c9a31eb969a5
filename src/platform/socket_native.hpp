// What each platform's socket code gives the shared socket code (socket.cpp)
// (internal to the platform layer).
#pragma once

#include "platform/os_status.hpp"

namespace tamsil::platform {

// The failure of the socket call that just failed (errno on POSIX systems,
// WSAGetLastError() on Windows).
OsStatus last_socket_error();

// The failure of an operation on a Socket that is not open.
OsStatus not_a_socket();

// Whether a failed non-blocking connect goes on in the background.
bool connect_goes_on(const OsStatus& failure);

}  // namespace tamsil::platform
