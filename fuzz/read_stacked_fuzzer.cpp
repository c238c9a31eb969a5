// Fuzz target: up to four recording files stacked into one recording by
// world_connector_from_multiple_files, then every reader query and a world
// view on what was read.
//
// The input holds the files one after the other, split by the file
// separator (support/scratch_files.hpp). A piece of the single byte "-"
// adds a path that names no file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/findings.hpp"
#include "support/memory_bound.hpp"
#include "support/scratch_files.hpp"
#include "support/targets.hpp"
#include "tamsil.h"

namespace {

constexpr size_t kMaxFiles = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamsil_fuzz;
  start_logging();
  const MemoryBound bound(size, kReaderFixedBytes, kReaderBytesPerInputByte);
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> out;
    for (size_t i = 0; i < kMaxFiles; ++i) {
      out.push_back(scratch_path("stacked-" + std::to_string(i) + ".tamsil"));
    }
    return out;
  }();
  static const std::string missing = scratch_path("missing.tamsil");

  MultipleFiles* files = nullptr;
  if (multiple_files_new(&files) != Error_Ok) finding("multiple_files_new failed");
  const auto pieces = split_files({data, size}, kMaxFiles);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const bool absent = pieces[i].size() == 1 && pieces[i][0] == '-';
    if (!absent) write_file(paths[i], pieces[i]);
    no_panic(multiple_files_add_file(files, absent ? missing.c_str() : paths[i].c_str()),
             "multiple_files_add_file");
  }

  WorldConnector* connector = nullptr;
  if (no_panic(world_connector_from_multiple_files(&connector, files),
               "world_connector_from_multiple_files") == Error_Ok) {
    read_everything(connector);
  }
  multiple_files_destroy(&files);
  drain_log();
  return 0;
}
