// A ByteSink for writer tests whose record outlives it: the core owns its
// sink, while the test keeps the SinkLog and reads what reached it, also
// after the core (and with it the sink) is gone. It counts the times it was
// let serve as well. Failures can be planned for
// one write (by index, counting from 0), the next flush, or the close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/os_status.hpp"
#include "stream/byte_sink.hpp"

namespace tamsil::testing {

struct SinkLog {
  std::vector<uint8_t> bytes;
  std::vector<size_t> write_sizes;
  size_t writes_seen = 0;
  size_t flushes = 0;
  size_t serves = 0;
  size_t closes = 0;
  size_t fail_write = std::numeric_limits<size_t>::max();
  bool fail_flush = false;
  bool fail_close = false;
};

class LoggedSink final : public ByteSink {
 public:
  explicit LoggedSink(SinkLog& log) : log_(log) {}

  Status close() override {
    ++log_.closes;
    if (log_.fail_close) return platform::os_error(OsErrorKind::IoFailure);
    return ok_status();
  }

 protected:
  Status do_write(std::span<const uint8_t> data) override {
    if (log_.writes_seen++ == log_.fail_write) return platform::os_error(OsErrorKind::NoSpace);
    log_.bytes.insert(log_.bytes.end(), data.begin(), data.end());
    log_.write_sizes.push_back(data.size());
    return ok_status();
  }
  Status do_flush() override {
    if (log_.fail_flush) {
      log_.fail_flush = false;
      return platform::os_error(OsErrorKind::NoSpace);
    }
    ++log_.flushes;
    return ok_status();
  }
  Status do_serve() override {
    ++log_.serves;
    return ok_status();
  }

 private:
  SinkLog& log_;
};

inline std::unique_ptr<ByteSink> logged_sink(SinkLog& log) {
  return std::make_unique<LoggedSink>(log);
}

}  // namespace tamsil::testing
