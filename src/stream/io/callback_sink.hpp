// CallbackSink: a ByteSink over the caller's DataCallback.
//
// Every write with at least one byte is exactly one call of the callback with
// the whole buffer, valid during the call only; a write of no bytes makes no
// call. A C callback cannot report a failure, so neither can the sink; flush
// does nothing. A C++ caller's callback may throw, though: the exception goes
// on to the export's frame (Panic, as for any fault the caller sets off), and
// the sink is broken like after a failed write (byte_sink.hpp), so nothing is
// handed over behind the torn record.
#pragma once

#include "stream/byte_sink.hpp"
#include "tamsil.h"

namespace tamsil {

class CallbackSink final : public ByteSink {
 public:
  // `callback` must not be null (an internal fault otherwise).
  explicit CallbackSink(DataCallback callback);

 protected:
  Status do_write(std::span<const uint8_t> bytes) override;
  Status do_flush() override { return ok_status(); }

 private:
  DataCallback callback_;
};

}  // namespace tamsil
