// The objects behind the interface's opaque handles. They complete the C
// types declared in tamsil.h, so they live in the global namespace.
//
// - WorldConnector: the recording source opened by a connector constructor,
//   until world_reader_from_connector takes it; from then on `source` is null
//   and the connector is empty ("No recording contained").
// - MultipleFiles: the caller's list of paths to stack, in the order added.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "stream/replay.hpp"
#include "tamsil.h"

struct WorldConnector {
  std::unique_ptr<tamsil::Replay> source;
};

struct MultipleFiles {
  std::vector<std::string> paths;
};
