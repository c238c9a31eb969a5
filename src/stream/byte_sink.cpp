/*
 * Guards the do_ methods of each sink kind with one flag, which a failed status sets and which
 * then keeps later calls from reaching them.
 */
#include "stream/byte_sink.hpp"

namespace tamsil {

Status ByteSink::refuse() const {
  return Error::message("The sink failed earlier; nothing more is written to it");
}

Status ByteSink::write(std::span<const uint8_t> bytes) {
  if (broken_) return refuse();
  // Broken until the write has succeeded, also when it throws.
  broken_ = true;
  Status status = do_write(bytes);
  broken_ = !status.ok();
  return status;
}

Status ByteSink::flush() {
  if (broken_) return refuse();
  // Set first as in write(), because an exception from do_flush() skips the line that would clear
  // it.
  broken_ = true;
  Status status = do_flush();
  broken_ = !status.ok();
  return status;
}

Status ByteSink::serve() {
  if (broken_) return ok_status();
  Status status = do_serve();
  if (!status.ok()) broken_ = true;
  return status;
}

}  // namespace tamsil
