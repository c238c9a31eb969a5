// Receiver: the receiving end of a network replay, a ReceiveBuffer with the
// step that fills it (the TCP client, or MemoryReceiver in tests).
//
// receive() never waits: it appends whatever has arrived to the buffer and
// returns the number of receive steps that have read from the connection so
// far (a step that read 0 bytes counts; one that found nothing ready does
// not). The replay compares that count with the one of its last complete pass
// to tell whether anything has arrived since. An error of receive() is
// returned by the replay before it reads anything.
#pragma once

#include <cstdint>

#include "common/result.hpp"
#include "stream/transport/receive_buffer.hpp"

namespace tamsil {

class Receiver {
 public:
  virtual ~Receiver() = default;

  virtual Result<uint64_t> receive() = 0;
  virtual const ReceiveBuffer& buffer() const = 0;
};

}  // namespace tamsil
