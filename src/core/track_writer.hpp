// TrackWriter: the stream-level writer as the recorders see it. It numbers
// tracks, keeps their samples pending and writes records by its profile; it
// knows nothing of what the samples mean. WriterCore is the implementation.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "stream/format/descriptor.hpp"
#include "tamsil.h"

namespace tamsil {

class TrackWriter {
 public:
  virtual ~TrackWriter() = default;

  // A new track for `spec`; its description is written ahead of the next
  // record. "Mismatching parameters." for a name above 32 bytes or an element
  // length of 0, and then nothing changes.
  virtual Result<TrackHandle> register_track(const DescriptorSpec& spec) = 0;
  // Writes what the profile asks for now (see WriterProfile).
  virtual Status process_events() = 0;
  // Appends one sample of exactly handle.size_of bytes to the track's pending
  // samples; nothing is written. A time earlier than the latest one stored on
  // the track is refused.
  virtual Status push_sample(TrackHandle handle, int64_t time, std::span<const uint8_t> bytes) = 0;
  // Appends one sample per time, `data` holding their elements back to back,
  // all or nothing: the times must not decrease, nor start before the
  // track's latest one.
  virtual Status push_samples(TrackHandle handle, std::span<const int64_t> times,
                              std::span<const uint8_t> data) = 0;
  // Writes the pending descriptions, then one payload record, at once; its
  // time is held to the same rule as a sample's.
  virtual Status write_record_now(TrackHandle handle, int64_t time, uint8_t index,
                                  std::span<const uint8_t> bytes, bool compress) = 0;
  // Writes every pending sample by the profile, then flushes the sink.
  virtual Status flush() = 0;
};

}  // namespace tamsil
