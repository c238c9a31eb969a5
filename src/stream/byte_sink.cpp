#include "stream/byte_sink.hpp"

namespace tamsil {

Status ByteSink::refuse() const {
  return Error::message("The sink failed earlier; nothing more is written to it");
}

Status ByteSink::write(std::span<const uint8_t> bytes) {
  if (broken_) return refuse();
  Status status = do_write(bytes);
  if (!status.ok()) broken_ = true;
  return status;
}

Status ByteSink::flush() {
  if (broken_) return refuse();
  Status status = do_flush();
  if (!status.ok()) broken_ = true;
  return status;
}

}  // namespace tamsil
