// Recorded sessions for the read-side tests: a world recorder writes into
// memory, and a single replay (or a merged one over several sessions) reads
// the bytes back, as a recording file would be read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/world_recorder.hpp"
#include "stream/replay/replay.hpp"

namespace tamsil::testing {

// The bytes of a session that `body` records with the storage profile; the
// recorder is closed afterwards. A failing step fails the test.
std::vector<uint8_t> record_session(const std::function<void(WorldRecorder&)>& body);

// A replay over a copy of `bytes`, nothing read yet.
std::unique_ptr<Replay> replay_of(const std::vector<uint8_t>& bytes);

// A merged replay over one replay per session, in order.
std::unique_ptr<Replay> merged_replay_of(const std::vector<std::vector<uint8_t>>& sessions);

}  // namespace tamsil::testing
