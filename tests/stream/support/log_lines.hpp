// Captures the library's log records in a test of the layers below the C
// interface: while a LogLines lives, the process-wide log queue takes records
// up to its level; afterwards the level is Off again.
#pragma once

#include <string>
#include <vector>

#include "common/log_queue.hpp"

namespace tamsil::testing {

class LogLines {
 public:
  struct Line {
    LogLevel level;
    std::string message;
  };

  explicit LogLines(LogLevel level) { LogQueue::instance().init({level, 0}); }
  ~LogLines() { LogQueue::instance().init({LogLevel_Off, 0}); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  // Every record queued since the last drain.
  std::vector<Line> drain() {
    std::vector<Line> lines;
    sink() = &lines;
    LogQueue::instance().drain(&collect);
    sink() = nullptr;
    return lines;
  }

  // The messages at `level` among the records queued since the last drain.
  std::vector<std::string> messages_at(LogLevel level) {
    std::vector<std::string> out;
    for (Line& line : drain()) {
      if (line.level == level) out.push_back(std::move(line.message));
    }
    return out;
  }

 private:
  static std::vector<Line>*& sink() {
    static std::vector<Line>* lines = nullptr;
    return lines;
  }
  static void collect(LogMessage message) {
    if (sink() != nullptr)
      sink()->push_back({static_cast<LogLevel>(message.level), message.message});
  }
};

}  // namespace tamsil::testing
