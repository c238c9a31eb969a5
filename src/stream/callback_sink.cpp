/*
 * Passes each non-empty buffer to the caller's callback and turns what it throws into an error
 * status, so the base class sees an ordinary failed write.
 */
#include "stream/callback_sink.hpp"

#include <exception>
#include <string>
#include <string_view>

namespace tamsil {

namespace {

constexpr std::string_view kCallbackFailed = "The data callback failed";

}  // namespace

CallbackSink::CallbackSink(DataCallback callback) : callback_(callback) {
  TAMSIL_CHECK(callback_ != nullptr, "CallbackSink without a callback");
}

Status CallbackSink::do_write(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return ok_status();
  try {
    callback_(Sliceu8{bytes.data(), static_cast<uint64_t>(bytes.size())});
  } catch (const std::exception& thrown) {
    return Error::message(thrown.what()).context(std::string(kCallbackFailed));
  } catch (...) {
    // Something thrown that is not a std::exception carries no text to report, so the fixed
    // message stands alone.
    return Error::message(std::string(kCallbackFailed));
  }
  return ok_status();
}

}  // namespace tamsil
