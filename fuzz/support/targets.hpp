// What the reading targets share: the memory bound of a reader and the walk
// from a connector to the end of its recording.
#pragma once

#include <cstddef>

#include "tamsil.h"

namespace tamsil_fuzz {

// A reader and a world view take a result arena of 16 MiB each whatever they
// read, the network client a receive chunk of 1 MiB, the caches and indexes a
// few MiB more; on top of that comes what one input byte can become: Snappy
// expands a byte to at most about 22, and a decoded sample takes up to twice
// its stored size in the caches and results.
inline constexpr size_t kReaderFixedBytes = 40u << 20;
inline constexpr size_t kReaderBytesPerInputByte = 256;

// Asks the connector everything, makes a reader of it, reads what is there
// (twice: the second pass must find nothing new to trip on), runs every query
// and a world view, and destroys reader and connector.
void read_everything(WorldConnector*& connector);

}  // namespace tamsil_fuzz
