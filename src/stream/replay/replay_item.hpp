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
