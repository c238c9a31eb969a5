// ReplayItem and ItemHandler: what a reading pass hands to its caller, one
// item at a time, in stream order.
//
// - DescriptorItem: one track description (of a track that may continue one
//   of an earlier source of a merged replay).
// - DataItem: samples of one track: times, and data with handle.size_of bytes
//   per sample in the same order (a whole array record, or one run of equal
//   keys of a compressed block).
// - PayloadItem: the announcement that a payload with this handle, time and
//   index exists; its bytes are fetched separately.
// Every view points into buffers of the reader and is valid only during the
// handler call that receives the item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "common/result.hpp"
#include "stream/replay/block_layouts.hpp"
#include "tamsil.h"

namespace tamsil {

struct DescriptorItem {
  std::string_view cls;
  std::string_view prop;
  uint64_t entity_id = 0;
  uint64_t user = 0;
  TrackHandle handle{};
  uint32_t well_known_type = 0;
  // Set by a merged replay when an earlier source described a track the
  // same way: this one continues that track, and the queries over the
  // earlier track's handle cover it too (multi_replay.hpp).
  bool continues_track = false;
};

struct DataItem {
  std::span<const int64_t> times;
  std::span<const uint8_t> data;
  TrackHandle handle{};
};

struct PayloadItem {
  int64_t time = 0;
  TrackHandle handle{};
  uint8_t index = 0;
};

using ReplayItem = std::variant<DescriptorItem, DataItem, PayloadItem>;

// The runs of equal keys of one compressed block, in block order, with the
// block's times and data: run i's samples and bytes follow those of the runs
// before it, and all of them lie within the spans.
struct BlockRunsItem {
  std::span<const BlockRun> runs;
  std::span<const int64_t> times;
  std::span<const uint8_t> data;
};

// Room at the end of one track's arrays, offered by a handler that keeps the
// track's samples itself, for a pass to decompress the samples of an array
// record straight into: times(n) is room for n more times, data(n) for the
// bytes of n more elements (n * handle.size_of), each valid until the next
// call on the room; placed(n) then counts the n samples written there as the
// track's. A pass that fails between them calls placed() not at all, and the
// track stays as it was.
class SampleRoom {
 public:
  virtual int64_t* times(size_t count) = 0;
  virtual uint8_t* data(size_t count) = 0;
  virtual void placed(size_t count) = 0;

 protected:
  ~SampleRoom() = default;
};

// Calls take(DataItem) -> Status for each run of `block` from run
// `next_run` on, in order, advancing `next_run` past each run taken; the
// first error ends it and is returned.
template <class Take>
Status for_each_run(const BlockRunsItem& block, size_t& next_run, Take&& take) {
  size_t first = 0;   // the run's first sample
  size_t offset = 0;  // of the run's bytes
  for (size_t run = 0; run < block.runs.size(); ++run) {
    const size_t count = block.runs[run].count;
    const size_t length = size_t{block.runs[run].handle.size_of} * count;
    if (run >= next_run) {
      TAMSIL_TRY(take(DataItem{block.times.subspan(first, count), block.data.subspan(offset, length),
                               block.runs[run].handle}));
      next_run = run + 1;
    }
    offset += length;
    first += count;
  }
  return ok_status();
}

class ItemHandler {
 public:
  virtual ~ItemHandler() = default;
  // An error ends the reading pass and is returned by it.
  virtual Status handle(const ReplayItem& item) = 0;
  // The room for the samples of `handle` that an array record holds, in
  // place of a DataItem of them; null (the default): the DataItem. The room
  // stays the handler's and is used before the next call on the handler.
  virtual SampleRoom* room_for(TrackHandle handle) {
    (void)handle;
    return nullptr;
  }
  // The runs of a block from run `next_run` on, each as the DataItem of its
  // samples would be handled, in order; `next_run` is advanced past each run
  // accepted, so that after an error it names the run that failed. By
  // default one handle() per run; a handler that stores many small runs
  // takes them in one call.
  virtual Status handle_runs(const BlockRunsItem& block, size_t& next_run) {
    return for_each_run(block, next_run, [&](const DataItem& run) { return handle(run); });
  }
  // Told of a record that the pass skipped because its body does not decode
  // although its frame (kind and lengths) is intact: `damage` names the
  // record's offset, with what was wrong as its cause. The pass goes on
  // behind that record and never reads it again. Ignored unless overridden.
  virtual void skipped(const Error& damage) { (void)damage; }
};

// An ItemHandler over a callable that takes `const ReplayItem&` and returns
// Status:  FunctionHandler handler([&](const ReplayItem& item) { ... });
template <class F>
class FunctionHandler final : public ItemHandler {
 public:
  explicit FunctionHandler(F function) : function_(std::move(function)) {}
  Status handle(const ReplayItem& item) override { return function_(item); }

 private:
  F function_;
};

}  // namespace tamsil
