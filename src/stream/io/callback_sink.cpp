/*
 * Passes non-empty writes to the callback as a slice over the writer's own bytes, with no copy or
 * buffer in between.
 */
#include "stream/io/callback_sink.hpp"

namespace tamsil {

CallbackSink::CallbackSink(DataCallback callback) : callback_(callback) {
  TAMSIL_CHECK(callback_ != nullptr, "CallbackSink without a callback");
}

Status CallbackSink::do_write(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return ok_status();
  callback_(Sliceu8{bytes.data(), static_cast<uint64_t>(bytes.size())});
  return ok_status();
}

}  // namespace tamsil
