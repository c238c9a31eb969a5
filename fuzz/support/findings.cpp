/*
 * Brings panics from return codes, the reader callback and the log together in finding. The log is
 * drained before a Panic code is judged, because a drained line with the known text sets
 * known_panic_seen, and that flag excuses the code.
 */
#include "support/findings.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tamsil_fuzz {

void finding(const char* what, const char* detail) {
  std::fprintf(stderr, "==tamsil-fuzz== %s%s%s\n", what, detail[0] != '\0' ? ": " : "", detail);
  std::fflush(stderr);
  std::abort();
}

void start_logging() {
  static const bool started = [] {
    init_logging(LoggerConfiguration{LogLevel_Warn, 0});
    return true;
  }();
  (void)started;
}

namespace {

// The text of a panic line that is known and left to be mended elsewhere.
const char* known_panic() {
  static const char* known = std::getenv("TAMSIL_FUZZ_KNOWN_PANIC");
  // An empty value counts as unset, since strstr would find an empty text in every panic line.
  return known != nullptr && known[0] != '\0' ? known : nullptr;
}

// Whether a known panic line was drained since the last Panic code.
bool known_panic_seen = false;

void check_line(LogMessage message) {
  static const bool show = std::getenv("TAMSIL_FUZZ_LOG") != nullptr;
  if (show) std::fprintf(stderr, "log: %s\n", message.message != nullptr ? message.message : "");
  // Only the start of the line is compared, so a message that mentions Panic further in passes.
  if (message.message == nullptr || std::strncmp(message.message, "Panic", 5) != 0) return;
  if (known_panic() == nullptr || std::strstr(message.message, known_panic()) == nullptr) {
    finding("the library logged a panic", message.message);
  }
  known_panic_seen = true;
}

}  // namespace

void drain_log() { process_log_messages(check_line); }

Error no_panic(Error code, const char* call) {
  if (code == Error_Panic) {
    drain_log();
    // The exchange clears the flag, so a known line excuses one Panic and not the later ones.
    if (!std::exchange(known_panic_seen, false)) finding("an export returned Panic", call);
  }
  return code;
}

void on_reader_error(Error error, void*) {
  if (error == Error_Panic) {
    drain_log();
    if (!std::exchange(known_panic_seen, false)) finding("a reader query panicked");
  }
}

}  // namespace tamsil_fuzz
