// The objects behind the interface's opaque handles. They complete the C
// types declared in tamsil.h, so they live in the global namespace.
//
// - WorldConnector: the recording source opened by a connector constructor,
//   until world_reader_from_connector takes it; from then on `source` is null
//   and the connector is empty ("No recording contained").
// - MultipleFiles: the caller's list of paths to stack, in the order added.
// - WorldReader: the reader core over the source taken from a connector, the
//   error callback slot (empty while `error_callback` is null), whether that
//   callback is running, and the arena from which every query result is
//   served.
// - WorldView: the view core of one user and the view's own arena, which no
//   reader call touches.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/reader_core.hpp"
#include "core/result_arena.hpp"
#include "core/view_core.hpp"
#include "stream/replay/replay.hpp"
#include "tamsil.h"

struct WorldConnector {
  std::unique_ptr<tamsil::Replay> source;
};

struct MultipleFiles {
  std::vector<std::string> paths;
};

struct WorldReader {
  explicit WorldReader(std::unique_ptr<tamsil::Replay> source) : core(std::move(source)) {}

  tamsil::ReaderCore core;
  ErrorCallback error_callback = nullptr;
  void* error_ctx = nullptr;
  // Set while the error callback runs: the reader is then in the middle of a
  // call, and refuses every other call that would reset its arena, move its
  // source or free it.
  bool in_callback = false;
  tamsil::ResultArena arena{tamsil::kReaderArenaChunk};
};

struct WorldView {
  explicit WorldView(uint64_t user) : core(user) {}

  tamsil::ResultArena arena{tamsil::kViewArenaChunk};
  tamsil::ViewCore core;
};
