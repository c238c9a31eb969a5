/*
 * Builds skip() and the default holds() on position() and seek(), and reads from memory with the
 * bounds checked before anything moves.
 */
#include "stream/byte_source.hpp"

#include <cstring>

namespace tamsil {

Status ByteSource::skip(uint64_t count) {
  const uint64_t from = position();
  // Without this check the sum could wrap to a small offset, and the skip would move backwards.
  if (count > UINT64_MAX - from) return Error::unexpected_eof();
  return seek(from + count);
}

Status ByteSource::holds(uint64_t end) {
  const uint64_t from = position();
  TAMSIL_TRY(seek(end));
  return seek(from);
}

Status MemorySource::holds(uint64_t end) {
  if (end > bytes_.size()) return Error::unexpected_eof();
  return ok_status();
}

Status MemorySource::read_exact(uint8_t* out, size_t size) {
  // Cannot wrap below zero, since position_ never passes the size.
  if (size > bytes_.size() - position_) return Error::unexpected_eof();
  if (size > 0) std::memcpy(out, bytes_.data() + position_, size);
  position_ += size;
  return ok_status();
}

Status MemorySource::seek(uint64_t position) {
  if (position > bytes_.size()) return Error::unexpected_eof();
  position_ = position;
  return ok_status();
}

}  // namespace tamsil
