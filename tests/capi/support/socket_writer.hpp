// A socket writer on a free port of 127.0.0.1, for the tests that stream
// over the loopback.
#pragma once

#include <string>

#include "tamsil.h"

namespace tamsil_test {

// Tries a few ports of the ephemeral range, from a random one on, until one
// is free; sets `uri` to the writer's address. Null (and a test failure)
// when none is.
WorldWriter* socket_writer(std::string* uri);

}  // namespace tamsil_test
