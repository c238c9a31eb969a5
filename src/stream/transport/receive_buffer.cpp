/*
 * Checks each request against the bytes received so far and moves the position only on success, so
 * a failed read can be repeated from the same place.
 */
#include "stream/transport/receive_buffer.hpp"

#include <cstring>

namespace tamsil {

Status ReceiveBufferSource::read_exact(uint8_t* out, size_t size) {
  const std::span<const uint8_t> bytes = buffer_.bytes();
  // The subtraction cannot wrap: position_ never passes the size.
  if (size > bytes.size() - position_) return Error::unexpected_eof();
  if (size > 0) std::memcpy(out, bytes.data() + position_, size);
  position_ += size;
  return ok_status();
}

Status ReceiveBufferSource::seek(uint64_t position) {
  if (position > buffer_.size()) return Error::unexpected_eof();
  position_ = position;
  return ok_status();
}

Status ReceiveBufferSource::holds(uint64_t end) {
  if (end > buffer_.size()) return Error::unexpected_eof();
  return ok_status();
}

}  // namespace tamsil
