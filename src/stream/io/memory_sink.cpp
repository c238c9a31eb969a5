/*
 * Collects written bytes and the size of each accepted write in memory, and can refuse one chosen
 * write or a flush.
 */
#include "stream/io/memory_sink.hpp"

#include "platform/os_status.hpp"

namespace tamsil {

Status MemorySink::do_write(std::span<const uint8_t> bytes) {
  if (writes_seen_++ == fail_write_) return platform::os_error(OsErrorKind::NoSpace);
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  write_sizes_.push_back(bytes.size());
  return ok_status();
}

Status MemorySink::do_flush() {
  if (fail_flush_) {
    // Cleared here so that the next flush succeeds.
    fail_flush_ = false;
    return platform::os_error(OsErrorKind::NoSpace);
  }
  ++flush_count_;
  return ok_status();
}

}  // namespace tamsil
