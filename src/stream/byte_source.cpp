#include "stream/byte_source.hpp"

#include <cstring>

namespace tamsil {

Status MemorySource::read_exact(uint8_t* out, size_t size) {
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
