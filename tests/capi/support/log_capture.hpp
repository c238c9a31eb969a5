// Captures the library's log records through the exported logging functions.
//
// A LogCapture sets the maximum level (discarding whatever was queued before)
// and sets it back to Off when it goes; drain() hands over every record
// queued since.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tamsil.h"

namespace tamsil_test {

struct LogLine {
  LogLevel level;
  std::string message;
  std::string file;
  uint32_t line;
};

// Every record queued since the last drain, whoever set the level.
std::vector<LogLine> drain_log();

class LogCapture {
 public:
  explicit LogCapture(LogLevel level);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> drain() { return drain_log(); }
  // The messages of the records at `level` queued since the last drain.
  std::vector<std::string> messages_at(LogLevel level);
};

}  // namespace tamsil_test
