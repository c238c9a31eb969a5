// Fuzz target: a recording file read through a file connector, then every
// reader query and a world view on what was read.
//
// The input is the file's bytes. When it holds the file separator
// (support/scratch_files.hpp), the bytes behind it become the companion file
// that the connector reads with the recording.
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/findings.hpp"
#include "support/memory_bound.hpp"
#include "support/scratch_files.hpp"
#include "support/targets.hpp"
#include "tamsil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamsil_fuzz;
  start_logging();
  const MemoryBound bound(size, kReaderFixedBytes, kReaderBytesPerInputByte);
  static const std::string recording = scratch_path("input.tamsil");
  static const std::string companion = scratch_path("input.x");
  const auto files = split_files({data, size}, 2);
  write_file(recording, files[0]);
  if (files.size() > 1) {
    write_file(companion, files[1]);
  } else {
    remove_file(companion);
  }

  WorldConnector* connector = nullptr;
  if (no_panic(world_connector_from_file(&connector, recording.c_str()),
               "world_connector_from_file") == Error_Ok) {
    read_everything(connector);
  }
  drain_log();
  return 0;
}
