#include "common/log_queue.hpp"

#include <chrono>
#include <cstring>
#include <mutex>

namespace tamsil {

LogQueue& LogQueue::instance() {
  static LogQueue queue;
  return queue;
}

void LogQueue::init(LoggerConfiguration config) {
  log::set_logger(this);  // refused after the first call; the same queue stays
  log::set_max_level(static_cast<uint32_t>(config.log_level));
  if (config.max_log_wait_ms != 0) {
    wait_micros_.store(config.max_log_wait_ms, std::memory_order_relaxed);
  }
  std::vector<LogRecord> fresh;
  fresh.reserve(kInitialCapacity);
  std::optional<std::vector<LogRecord>> old;
  {
    std::lock_guard<TimedLock> held(records_lock_);
    old = std::move(records_);
    records_ = std::move(fresh);
  }
  // `old` and its undelivered records are freed here, outside the lock.
}

void LogQueue::log(uint32_t level, std::string message, const char* file, uint32_t line) {
  LogRecord record{std::move(message), file != nullptr ? std::string(file) : "<unknown>", level,
                   line};
  std::unique_lock<TimedLock> lock(records_lock_, std::try_to_lock);
  if (!lock.owns_lock()) {
    const uint32_t wait = wait_micros_.load(std::memory_order_relaxed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait / 1000000) +
                          std::chrono::nanoseconds((wait % 1000000) * 1000ull);
    if (!lock.try_lock_until(deadline)) return;
  }
  if (!records_.has_value()) return;
  records_->push_back(std::move(record));
}

namespace {

// A text with an embedded NUL cannot be handed over as a C string: it becomes "".
const char* c_text(const std::string& text) {
  return std::memchr(text.data(), '\0', text.size()) != nullptr ? "" : text.c_str();
}

}  // namespace

void LogQueue::drain(LogCallback callback) {
  if (callback == nullptr) return;
  std::vector<LogRecord> taken;
  {
    std::lock_guard<TimedLock> held(records_lock_);
    if (!records_.has_value()) return;
    taken.reserve(records_->capacity());
    taken.swap(*records_);  // the queue keeps an empty vector with room to grow
  }
  for (const LogRecord& record : taken) {
    LogMessage message{static_cast<LogLevel>(record.level), c_text(record.message),
                       c_text(record.file), record.line};
    callback(message);
  }
}

}  // namespace tamsil
