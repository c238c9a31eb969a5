// A reader over a recording file, opened through the C interface.
#pragma once

#include <string>

#include "tamsil.h"

namespace tamsil::bench {

class ReaderSession {
 public:
  // Opens the file and builds the reader; nothing is read yet.
  explicit ReaderSession(const std::string& path);
  ~ReaderSession();
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  // world_reader_read_incremental; returns its seconds.
  double read();
  WorldReader* reader() { return reader_; }

 private:
  WorldConnector* connector_ = nullptr;
  WorldReader* reader_ = nullptr;
};

}  // namespace tamsil::bench
