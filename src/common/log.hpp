// The logging facade: one global maximum level and one installed logger.
//
// Every log site checks its level against the maximum before it formats
// anything (TAMSIL_LOG), so a record above the maximum costs one atomic load.
// The maximum level is Off until init_logging sets it; the logger slot accepts
// one logger for the life of the process (the log queue).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/str_cat.hpp"
#include "tamsil.h"

namespace tamsil::log {

class Logger {
 public:
  virtual ~Logger() = default;
  virtual void log(uint32_t level, std::string message, const char* file, uint32_t line) = 0;
};

// The global maximum level (0 = Off lets nothing through; 5 and above lets
// everything through).
inline std::atomic<uint32_t> g_max_level{0};

inline bool enabled(uint32_t level) {
  return level != 0 && level <= g_max_level.load(std::memory_order_relaxed);
}

// Sets the maximum level; returns the previous one.
uint32_t set_max_level(uint32_t level);

// Installs `logger` unless one is installed already; returns whether it was.
bool set_logger(Logger* logger);

// Hands a record that passed the maximum level to the installed logger, if any.
// `file` may be null (it becomes "<unknown>").
void write(uint32_t level, std::string message, const char* file, uint32_t line);

}  // namespace tamsil::log

// Logs cat(args...) at `level` (a LogLevel) when that level is enabled.
#define TAMSIL_LOG(level, ...)                                                                 \
  do {                                                                                         \
    if (::tamsil::log::enabled(static_cast<uint32_t>(level))) {                                \
      ::tamsil::log::write(static_cast<uint32_t>(level), ::tamsil::cat(__VA_ARGS__), __FILE__, \
                           __LINE__);                                                          \
    }                                                                                          \
  } while (0)
