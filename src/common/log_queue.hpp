// LogQueue: the process-wide logger installed into the logging facade. It
// queues records for the caller, who drains them with process_log_messages.
//
// - Before the first init() there is no record vector: records are dropped and
//   drain() returns at once.
// - init() installs the queue (once), sets the maximum level, sets the wait
//   when not 0, and replaces the record vector (undelivered records are lost).
// - log() tries the lock at once, then waits at most the configured wait
//   (counted in microseconds); a record that cannot be queued in time is
//   dropped. The lock is a TimedLock, which the sanitizers follow.
// - drain() moves the records out under the lock and calls the callback after
//   releasing it, so a callback may log or drain again. A null callback leaves
//   the queue untouched.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/log.hpp"
#include "common/timed_lock.hpp"
#include "tamsil.h"

namespace tamsil {

struct LogRecord {
  std::string message;
  std::string file;
  uint32_t level;
  uint32_t line;
};

class LogQueue final : public log::Logger {
 public:
  static constexpr uint32_t kDefaultWaitMicros = 10000;
  static constexpr size_t kInitialCapacity = 1024;

  static LogQueue& instance();

  void init(LoggerConfiguration config);
  void log(uint32_t level, std::string message, const char* file, uint32_t line) override;
  void drain(LogCallback callback);

  uint32_t wait_micros() const { return wait_micros_.load(std::memory_order_relaxed); }

 private:
  LogQueue() = default;

  TimedLock records_lock_;
  std::optional<std::vector<LogRecord>> records_;
  std::atomic<uint32_t> wait_micros_{kDefaultWaitMicros};
};

}  // namespace tamsil
