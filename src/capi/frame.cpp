#include "capi/frame.hpp"

#include "common/log.hpp"
#include "common/str_cat.hpp"

namespace tamsil::capi {

namespace {

// Every frame line of the library is queued from here, so all of them carry
// this file and line.
void log_frame_line(const std::string& line) { TAMSIL_LOG(LogLevel_Error, line); }

}  // namespace

void log_error_line(const char* export_name, const tamsil::Error& error) noexcept {
  if (!log::enabled(LogLevel_Error)) return;
  try {
    log_frame_line(cat("Error in (", export_name, "): ", error.render()));
  } catch (...) {
  }
}

void log_panic_line(const char* export_name) noexcept {
  if (!log::enabled(LogLevel_Error)) return;
  try {
    log_frame_line(cat("Panic in (", export_name, "): Any { .. }"));
  } catch (...) {
  }
}

}  // namespace tamsil::capi
