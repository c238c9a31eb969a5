/*
 * Appends each write to one buffer unless that call was planned to fail.
 */
#include "stream/memory_sink.hpp"

#include <cerrno>

namespace tamsil {

Status MemorySink::do_write(std::span<const uint8_t> bytes) {
  // The count advances on a failing call too, so only that one index fails.
  if (writes_seen_++ == fail_write_) return Error::os(ENOSPC);
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  write_sizes_.push_back(bytes.size());
  return ok_status();
}

Status MemorySink::do_flush() {
  if (fail_flush_) {
    fail_flush_ = false;
    return Error::os(ENOSPC);
  }
  ++flush_count_;
  return ok_status();
}

}  // namespace tamsil
