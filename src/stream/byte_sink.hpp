// ByteSink: where a writer's bytes go (a file, the caller's callback, a TCP
// client, memory in tests).
//
// write() takes a whole buffer or fails; flush() pushes whatever the sink
// buffers to its destination. Both return the sink's own failure (an OS error
// for instance); the record writers put the "I/O error" marker in front where
// the format asks for it.
//
// A failed write or flush may have let part of the bytes through, so the
// stream behind the sink may now end inside a record. From then on the sink is
// broken: every later write or flush fails without reaching the destination,
// and no record is ever written behind a torn one. A write or flush that
// throws (an exception from a kind's own code) breaks the sink the same way
// before the exception goes on. This rule lives here, once for every kind of
// sink; the kinds implement only do_write and do_flush.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.hpp"

namespace tamsil {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  ByteSink() = default;
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  Status write(std::span<const uint8_t> bytes);
  Status flush();
  // Lets a sink with I/O of its own (a TCP server: a client to accept, bytes
  // it has not been sent) make progress without new bytes; the writer calls
  // it at every handle_io. A failure breaks the sink like a failed write; a
  // sink that is already broken does nothing and reports nothing (its failure
  // was reported when it happened). Kinds without such work keep the
  // default, which does nothing.
  Status serve();
  // Ends the sink: writes out what it buffers (unless it is broken) and
  // releases its destination (a file is closed), with the first failure of
  // the two. Nothing is written to a sink after close(). Kinds without a
  // destination to release keep the default, which does nothing.
  virtual Status close() { return ok_status(); }

  // Whether an earlier write or flush failed.
  bool broken() const { return broken_; }

 protected:
  virtual Status do_write(std::span<const uint8_t> bytes) = 0;
  virtual Status do_flush() = 0;
  virtual Status do_serve() { return ok_status(); }

 private:
  Status refuse() const;

  bool broken_ = false;
};

}  // namespace tamsil
