// WriterProfile: when the samples a WriterCore holds pending reach its sink.
//
// - Realtime (a TCP client watching live): every process_events writes the
//   new track descriptions and all pending samples as one compressed block.
// - HighCompression (files and callbacks): samples wait per track and leave
//   as one array record per track on flush, or earlier for a track whose
//   pending data grew beyond `threshold` bytes: its next process_events
//   writes it. Storage sinks use an 8 MiB threshold, so a long session is
//   never held in memory whole, while a small recording still reaches the
//   sink only when it is flushed or closed.
#pragma once

#include <cstdint>

namespace tamsil {

enum class WriterProfileKind : uint32_t {
  Realtime = 0,
  HighCompression = 1,
};

struct WriterProfile {
  WriterProfileKind kind = WriterProfileKind::HighCompression;
  uint64_t threshold = 0;  // HighCompression only: pending bytes of one track

  static constexpr WriterProfile realtime() { return {WriterProfileKind::Realtime, 0}; }
  static constexpr WriterProfile high_compression(uint64_t threshold) {
    return {WriterProfileKind::HighCompression, threshold};
  }
};

// The pending bytes of one track above which a storage writer writes it out.
inline constexpr uint64_t kStorageFlushThreshold = 8 * 1024 * 1024;

// The profile of file and callback writers.
constexpr WriterProfile storage_profile() {
  return WriterProfile::high_compression(kStorageFlushThreshold);
}

}  // namespace tamsil
