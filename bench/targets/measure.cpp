/*
 * Reads and resets the process's memory figures through Linux's /proc, and ends the program when a
 * library call fails.
 */
#include "measure.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

namespace tamsil::bench {

namespace {

// The value of a "Name:   1234 kB" line of /proc/self/status, in bytes.
uint64_t status_field(const std::string& text, const std::string& name) {
  const size_t at = text.find(name + ":");
  // A missing field counts as 0 bytes.
  if (at == std::string::npos) return 0;
  std::istringstream in(text.substr(at + name.size() + 1));
  uint64_t kilobytes = 0;
  in >> kilobytes;
  return kilobytes * 1024;
}

void print_log(LogMessage message) { std::cerr << "  log: " << message.message << "\n"; }

}  // namespace

Memory memory_now() {
  std::ifstream status("/proc/self/status");
  std::stringstream text;
  text << status.rdbuf();
  return Memory{status_field(text.str(), "VmRSS"), status_field(text.str(), "VmHWM")};
}

void reset_peak_memory() {
  std::ofstream clear("/proc/self/clear_refs");
  // Writing 5 sets the peak (VmHWM) back to the current resident size, so a later memory_now
  // reports the peak since this call.
  clear << "5\n";
}

void check(::Error code, const char* what) {
  if (code == Error_Ok) return;
  // The pending log messages must be printed first, because fail exits the process.
  process_log_messages(print_log);
  fail(std::string(what) + " failed with code " + std::to_string(code));
}

void fail(const std::string& what) {
  std::cerr << "tamsil_targets: " << what << "\n";
  std::exit(1);
}

}  // namespace tamsil::bench
