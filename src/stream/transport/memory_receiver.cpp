/*
 * Plays out queued deliveries one per step; a requested failure goes first and leaves the queue as
 * it was.
 */
#include "stream/transport/memory_receiver.hpp"

#include "platform/os_status.hpp"

namespace tamsil {

Result<uint64_t> MemoryReceiver::receive() {
  if (fail_next_) {
    fail_next_ = false;
    return platform::os_error(OsErrorKind::Reset);
  }
  if (pending_.empty()) return receives_;
  buffer_.append(pending_.front());
  pending_.pop_front();
  return ++receives_;
}

}  // namespace tamsil
