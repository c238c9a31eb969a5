/*
 * Holds the one logger slot, which write() reads for each record; its acquire load pairs with the
 * release in set_logger(), so a writer sees the logger fully built.
 */
#include "common/log.hpp"

namespace tamsil::log {

namespace {
std::atomic<Logger*> g_logger{nullptr};
}  // namespace

uint32_t set_max_level(uint32_t level) {
  return g_max_level.exchange(level, std::memory_order_relaxed);
}

bool set_logger(Logger* logger) {
  Logger* expected = nullptr;
  // Succeeds only while the slot is null.
  return g_logger.compare_exchange_strong(expected, logger, std::memory_order_acq_rel);
}

void write(uint32_t level, std::string message, const char* file, uint32_t line) {
  Logger* logger = g_logger.load(std::memory_order_acquire);
  if (logger == nullptr) return;
  logger->log(level, std::move(message), file, line);
}

}  // namespace tamsil::log
