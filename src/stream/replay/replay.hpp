// Replay: a readable recording source, whatever it reads from (one file, one
// TCP connection, several merged sources).
//
// The nine operations, in this order:
//   find_descriptors    the handles of the descriptions that match filters
//   descriptor_handles  the handle of every description read so far
//   time_range          (duration, first, last) of the records read so far
//   header              the two stream header words, once both were read
//   descriptor_info     class, prop, entity and user of one description
//   count_in_range      the samples of some tracks inside a range
//   query_range         copies those samples into the caller's outputs
//   read_payload        copies one payload into the caller's buffer
//   payload_length      the length of one payload, without reading it
//   payload_count       how many payloads share one handle, time and index
//   read_incremental    reads every complete record available now
// and, for the merged replays, source_headers: the header of every recording
// read (by default the replay's own header alone).
//
// What every implementation guarantees:
// - read_incremental never waits. It hands each decoded item to the optional
//   handler in stream order and continues, on the next call, behind the last
//   record it consumed. A handler error ends the pass and is returned; the
//   record it failed in is read again by the next pass, which goes on with the
//   first item the handler did not accept.
// - The queries answer from what the passes consumed so far and never read a
//   record no pass has reached; header() alone reads the stream header when
//   no pass has done so yet. find_descriptors, descriptor_handles, time_range
//   and descriptor_info cannot fail.
// - Ranges include both ends. A user of 0 matches every user in
//   find_descriptors only; absent filters match everything.
// - The views of descriptor_info stay valid until the next reading pass.
// - query_range writes at most as many samples as its outputs hold; the
//   caller sizes them alike (n handles, n times, n * size_of bytes) and passes
//   handles of one element size.
// - read_payload's destination must be exactly as long as the payload.
// - A payload is named by its handle, time and index, and by its occurrence:
//   its place, counted from 0 in stream order, among the payloads of that
//   handle, time and index (samples stored at equal times each have their
//   own). The n-th sample of a track at one time owns the n-th payload of
//   each index stored for that track and time.
// A replay serves one thread at a time, and a handler must not call back into
// the replay that is reading.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/fault.hpp"
#include "common/result.hpp"
#include "stream/format/format_id.hpp"
#include "stream/replay/replay_item.hpp"
#include "stream/time_range.hpp"
#include "tamsil.h"

namespace tamsil {

struct DescriptorInfo {
  std::string_view cls;
  std::string_view prop;
  uint64_t entity_id = 0;
  uint64_t user = 0;
};

class Replay {
 public:
  virtual ~Replay() = default;

  // Appends to `out` the handle of every description, in reading order, whose
  // class and prop equal the filters given (same bytes, same length), whose
  // entity equals the one given, and whose user equals `user` unless it is 0.
  virtual void find_descriptors(std::optional<std::string_view> cls,
                                std::optional<std::string_view> prop,
                                std::optional<uint64_t> entity_id, uint64_t user,
                                std::vector<TrackHandle>& out) const = 0;
  virtual std::vector<TrackHandle> descriptor_handles() const = 0;
  virtual TimeSpan time_range() const = 0;
  // Absent until both header words have been read; an error for a stream
  // that is not one.
  virtual Result<std::optional<StreamHeader>> header() = 0;
  // The header of every recording this replay reads, in reading order, each
  // as header() gives it for that recording: one entry for a replay of one
  // stream, one per source for a merged one. The first error ends it.
  virtual Result<std::vector<std::optional<StreamHeader>>> source_headers() {
    std::optional<StreamHeader> own = TAMSIL_TRY(header());
    return std::vector<std::optional<StreamHeader>>{own};
  }
  virtual std::optional<DescriptorInfo> descriptor_info(TrackHandle handle) const = 0;
  // The count wraps at 2^32.
  virtual Result<uint32_t> count_in_range(std::span<const TrackHandle> handles,
                                          TimeRange range) = 0;
  // Returns the number of samples written to the front of the outputs.
  virtual Result<uint64_t> query_range(std::span<const TrackHandle> handles, TimeRange range,
                                       std::span<TrackHandle> out_handles,
                                       std::span<int64_t> out_times,
                                       std::span<uint8_t> out_bytes) = 0;
  // Returns the payload's length.
  virtual Result<uint64_t> read_payload(TrackHandle handle, int64_t time, uint8_t index,
                                        uint32_t occurrence, std::span<uint8_t> destination) = 0;
  // The length of the payload that read_payload would copy for the same
  // handle, time and index (its error when there is none), read from what
  // the passes indexed: a caller checks a length taken from a record against
  // it before allocating the destination.
  virtual Result<uint64_t> payload_length(TrackHandle handle, int64_t time, uint8_t index,
                                          uint32_t occurrence) const = 0;
  // The number of payloads read_payload finds for that handle, time and index
  // (their occurrences are 0 up to it); 0 when there is none.
  virtual uint32_t payload_count(TrackHandle handle, int64_t time, uint8_t index) const = 0;
  // A hint that a payload_length or read_payload of that payload follows
  // soon, for a caller that reads many: the replay may fetch the memory its
  // lookup reads ahead of it. It changes nothing; by default it does nothing.
  virtual void prefetch_payload(TrackHandle handle, int64_t time, uint8_t index) const {
    (void)handle;
    (void)time;
    (void)index;
  }
  // `handler` may be null: the records are then indexed without items.
  virtual Status read_incremental(ItemHandler* handler) = 0;
};

// The check of query_range's outputs that every implementation makes first:
// "Mismatching parameters" unless out_handles and out_times are equally long
// and out_bytes holds exactly that many elements of the first handle's size.
// A 0-byte element size is an internal fault. `handles` must not be empty.
inline Status check_range_outputs(std::span<const TrackHandle> handles,
                                  std::span<const TrackHandle> out_handles,
                                  std::span<const int64_t> out_times,
                                  std::span<const uint8_t> out_bytes) {
  const size_t size_of = handles.front().size_of;
  size_t bytes_needed = 0;
  if (out_handles.size() != out_times.size() ||
      __builtin_mul_overflow(out_times.size(), size_of, &bytes_needed) ||
      bytes_needed != out_bytes.size()) {
    return Error::message("Mismatching parameters");
  }
  TAMSIL_CHECK(size_of != 0, "query_range for tracks of 0-byte elements");
  return ok_status();
}

// A Replay that forwards every operation to another one, which it borrows:
// it lets an owner lend its source without giving it up.
class ReplayRef final : public Replay {
 public:
  explicit ReplayRef(Replay& target) : target_(target) {}

  void find_descriptors(std::optional<std::string_view> cls, std::optional<std::string_view> prop,
                        std::optional<uint64_t> entity_id, uint64_t user,
                        std::vector<TrackHandle>& out) const override {
    target_.find_descriptors(cls, prop, entity_id, user, out);
  }
  std::vector<TrackHandle> descriptor_handles() const override {
    return target_.descriptor_handles();
  }
  TimeSpan time_range() const override { return target_.time_range(); }
  Result<std::optional<StreamHeader>> header() override { return target_.header(); }
  Result<std::vector<std::optional<StreamHeader>>> source_headers() override {
    return target_.source_headers();
  }
  std::optional<DescriptorInfo> descriptor_info(TrackHandle handle) const override {
    return target_.descriptor_info(handle);
  }
  Result<uint32_t> count_in_range(std::span<const TrackHandle> handles, TimeRange range) override {
    return target_.count_in_range(handles, range);
  }
  Result<uint64_t> query_range(std::span<const TrackHandle> handles, TimeRange range,
                               std::span<TrackHandle> out_handles, std::span<int64_t> out_times,
                               std::span<uint8_t> out_bytes) override {
    return target_.query_range(handles, range, out_handles, out_times, out_bytes);
  }
  Result<uint64_t> read_payload(TrackHandle handle, int64_t time, uint8_t index,
                                uint32_t occurrence, std::span<uint8_t> destination) override {
    return target_.read_payload(handle, time, index, occurrence, destination);
  }
  Result<uint64_t> payload_length(TrackHandle handle, int64_t time, uint8_t index,
                                  uint32_t occurrence) const override {
    return target_.payload_length(handle, time, index, occurrence);
  }
  uint32_t payload_count(TrackHandle handle, int64_t time, uint8_t index) const override {
    return target_.payload_count(handle, time, index);
  }
  void prefetch_payload(TrackHandle handle, int64_t time, uint8_t index) const override {
    target_.prefetch_payload(handle, time, index);
  }
  Status read_incremental(ItemHandler* handler) override {
    return target_.read_incremental(handler);
  }

 private:
  Replay& target_;
};

}  // namespace tamsil
