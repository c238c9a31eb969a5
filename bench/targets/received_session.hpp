// The two-user session of the received cases (received_cases.cpp), recorded
// with a writer profile: the realtime one for the bytes a network reader
// mirrors, the storage one for a file writer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/world_recorder.hpp"
#include "reader_session.hpp"

namespace tamsil::bench {

inline constexpr int64_t kFrame = 11'111;  // us, at 90 Hz
inline constexpr size_t kFramesPerSecond = 90;
// The least a file recording's query figure is taken as, in seconds, when a
// received recording's query is compared with it: below it both answer
// faster than a viewer can tell apart.
inline constexpr double kLeastBaseline = 5e-6;

// Records `frames` frames of the session into the file at `path`.
void record_session(const std::string& path, WriterProfile profile, size_t frames);

// Readers over the received (block) and the stored (array) recording, each
// read once; the files are removed after the read.
struct ReadSessions {
  ReadSessions(const std::string& blocks_path, const std::string& arrays_path);

  ReaderSession received;
  ReaderSession stored;
};

}  // namespace tamsil::bench
