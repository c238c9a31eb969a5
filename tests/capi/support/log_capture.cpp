/*
 * Collects queued log records by pointing a file-wide sink at a local vector while the library
 * hands its messages to a callback.
 */
#include "capi/support/log_capture.hpp"

namespace tamsil_test {

namespace {

std::vector<LogLine>* g_sink = nullptr;

void collect(LogMessage message) {
  if (g_sink == nullptr) return;
  g_sink->push_back({message.level, message.message, message.file, message.line});
}

}  // namespace

LogCapture::LogCapture(LogLevel level) { init_logging(LoggerConfiguration{level, 0}); }

LogCapture::~LogCapture() { init_logging(LoggerConfiguration{LogLevel_Off, 0}); }

std::vector<LogLine> drain_log() {
  std::vector<LogLine> lines;
  // The callback takes nothing but the message, so the sink is set just for this call and cleared
  // before the vector is returned.
  g_sink = &lines;
  process_log_messages(collect);
  g_sink = nullptr;
  return lines;
}

std::vector<std::string> LogCapture::messages_at(LogLevel level) {
  std::vector<std::string> out;
  for (LogLine& line : drain()) {
    if (line.level == level) out.push_back(std::move(line.message));
  }
  return out;
}

}  // namespace tamsil_test
