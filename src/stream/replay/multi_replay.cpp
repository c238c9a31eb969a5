/*
 * Presents several replays as one by giving every described track a new handle, ours, whose id is
 * its position in origins_. Reading passes each source's items through a Remap, which registers
 * descriptions and re-keys data and payloads. Tracks with equal keys from different sources form a
 * group: the first one lists the others in continued, and they name it in first. Queries translate
 * ours handles back to each source's originals, ask the sources in order and translate any handles
 * they return. A track can therefore be queried only after read_incremental has delivered its
 * description.
 */
#include "stream/replay/multi_replay.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

#include "common/log.hpp"
#include "common/str_cat.hpp"
#include "stream/replay/inventory.hpp"
#include "stream/replay/single_replay.hpp"

namespace tamsil {

namespace {

// The header operations of a merged replay without sources.
constexpr std::string_view kNoRecordingPresent = "No recording present";

}  // namespace

// The handler a source reads into: it hands out ours handles for the
// source's descriptions and re-keys its items for the caller's handler.
class MultiReplay::Remap final : public ItemHandler {
 public:
  // `outer` may be null: descriptions are then still registered, while data, payloads and damage
  // reports are dropped.
  Remap(MultiReplay& owner, size_t source, ItemHandler* outer)
      : owner_(owner), source_(source), outer_(outer) {}

  Status handle(const ReplayItem& item) override {
    if (const auto* descriptor = std::get_if<DescriptorItem>(&item)) {
      DescriptorItem ours = *descriptor;
      // Registration comes before the null check, so reading without a handler still makes the
      // tracks known to queries. It also comes before continues(), which looks up the origin that
      // ours_for creates.
      ours.handle = owner_.ours_for(source_, *descriptor);
      ours.continues_track = owner_.continues(ours.handle);
      if (outer_ == nullptr) return ok_status();
      return outer_->handle(ours);
    }
    if (outer_ == nullptr) return ok_status();
    if (const auto* data = std::get_if<DataItem>(&item)) {
      const TrackHandle* ours = described(data->handle, "data");
      if (ours == nullptr) return ok_status();
      return outer_->handle(DataItem{data->times, data->data, *ours});
    }
    // Descriptor and data items have returned by now, and std::get throws if the item holds
    // anything but a payload.
    const auto& payload = std::get<PayloadItem>(item);
    const TrackHandle* ours = described(payload.handle, "payload");
    if (ours == nullptr) return ok_status();
    return outer_->handle(PayloadItem{payload.time, *ours, payload.index});
  }

  // The caller's room for the track ours for `original`; an undescribed
  // track's data takes the item path, which notes it.
  SampleRoom* room_for(TrackHandle original) override {
    if (outer_ == nullptr) return nullptr;
    const HandleMap& map = owner_.original_to_ours_[source_];
    const auto found = map.find(original);
    return found == map.end() ? nullptr : outer_->room_for(found->second);
  }

  // Adds the source's index to the damage, since the outer handler sees all sources through one
  // interface.
  void skipped(const Error& damage) override {
    if (outer_ != nullptr)
      outer_->skipped(damage.context(cat("In source ", source_, " of the merged recording")));
  }

 private:
  // Null tells the caller to drop the item and carry on: an undescribed track is logged but does
  // not fail the read.
  const TrackHandle* described(const TrackHandle& original, const char* what) const {
    const HandleMap& map = owner_.original_to_ours_[source_];
    const auto found = map.find(original);
    if (found != map.end()) return &found->second;
    TAMSIL_LOG(LogLevel_Debug, "Skipping ", what, " of undescribed track ", original.id,
               " in source ", source_);
    return nullptr;
  }

  MultiReplay& owner_;
  size_t source_;
  ItemHandler* outer_;
};

// The maps, one per source, are sized from sources_ because the parameter has been moved from by
// then. This needs sources_ to be declared before original_to_ours_, as members are initialized in
// declaration order.
MultiReplay::MultiReplay(std::vector<std::unique_ptr<Replay>> sources)
    : sources_(std::move(sources)), original_to_ours_(sources_.size()) {
  for (const auto& source : sources_) TAMSIL_CHECK(source != nullptr, "MultiReplay: null source");
}

// The first path that fails to open ends the call with its error, and the sources opened before it
// are released with the vector.
Result<std::unique_ptr<MultiReplay>> MultiReplay::open(std::span<const std::string> paths) {
  std::vector<std::unique_ptr<Replay>> sources;
  sources.reserve(paths.size());
  for (const std::string& path : paths) sources.push_back(TAMSIL_TRY(SingleReplay::open(path)));
  return std::make_unique<MultiReplay>(std::move(sources));
}

Replay& MultiReplay::source(size_t index) {
  TAMSIL_CHECK(index < sources_.size(), "MultiReplay: source index out of range");
  return *sources_[index];
}

const MultiReplay::Origin* MultiReplay::origin_of(const TrackHandle& ours) const {
  if (ours.id >= origins_.size()) return nullptr;
  const Origin& origin = origins_[ours.id];
  // The id alone is not enough: a handle with a known id but another size_of was never given out,
  // and is treated as unknown.
  return origin.ours == ours ? &origin : nullptr;
}

// Covers the fields that decide whether tracks may join. The mixing depends on order, so swapping
// cls and prop normally changes the result.
size_t MultiReplay::TrackKeyHash::operator()(const TrackKey& key) const {
  size_t hash = std::hash<std::string>()(key.cls);
  const auto mix = [&hash](size_t part) {
    hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  };
  mix(std::hash<std::string>()(key.prop));
  mix(std::hash<uint64_t>()(key.entity_id));
  mix(std::hash<uint64_t>()(key.user));
  // Packs two fields into one word, size_of in the upper half: size_of 8 and type 3 give (8 << 32)
  // | 3 = 34359738371.
  mix(std::hash<uint64_t>()((uint64_t{key.size_of} << 32) | key.well_known_type));
  return hash;
}

// Returns the handle already given to this source's track, or registers a new one, so a repeated
// description changes nothing. Example: sources 0, 1 and 2 each describe a track with the same key
// and get ids 0, 1 and 2. Ids 1 and 2 have first = 0, and origin 0 has continued = {1, 2}. A
// second such track in source 0 would get its own id and stay alone.
TrackHandle MultiReplay::ours_for(size_t source, const DescriptorItem& description) {
  const TrackHandle& original = description.handle;
  HandleMap& map = original_to_ours_[source];
  const auto found = map.find(original);
  if (found != map.end()) return found->second;
  // The next id equals the current size, so a size of exactly the largest uint32_t still yields a
  // valid id.
  TAMSIL_CHECK(origins_.size() <= std::numeric_limits<uint32_t>::max(),
               "MultiReplay: ours ids exhausted");
  const auto id = static_cast<uint32_t>(origins_.size());
  const TrackHandle ours = make_handle(id, original.size_of);
  Origin origin{source, original, ours, id, {}};
  TrackKey key{std::string(description.cls),
               std::string(description.prop),
               description.entity_id,
               description.user,
               original.size_of,
               description.well_known_type};
  // try_emplace keeps an existing entry, so the key goes on naming the first track that had it.
  // That track is always a group's head, and only heads have a non-empty continued list.
  const auto [first, inserted] = first_of_.try_emplace(std::move(key), id);
  if (!inserted) {
    // It continues the first track unless that track's group already has one
    // from this source: a source's own tracks never merge.
    Origin& head = origins_[first->second];
    bool same_source = head.source == source;
    for (const uint32_t member : head.continued) same_source |= origins_[member].source == source;
    if (!same_source) {
      origin.first = head.ours.id;
      head.continued.push_back(id);
    }
  }
  // Must append exactly one origin per id, since lookups use the id as the index. The reference
  // `head` is not used after this, as growing the container may move its elements.
  origins_.push_back(std::move(origin));
  map.emplace(original, ours);
  return ours;
}

// False for an unknown handle as well as for a group's first track or a track standing alone.
bool MultiReplay::continues(const TrackHandle& ours) const {
  const Origin* origin = origin_of(ours);
  return origin != nullptr && origin->first != ours.id;
}

// Leaves in handle_scratch_ the handles to ask `source` for, replacing the previous call's result,
// so each source must be queried before the next call. A group's first track stands for the whole
// group, a continuation only for itself. Unknown handles are left out without an error.
void MultiReplay::originals_of(size_t source, std::span<const TrackHandle> handles) {
  handle_scratch_.clear();
  const auto add = [&](const Origin& origin) {
    if (origin.source != source) return;
    // A request that names a first track and one of its continuations asks
    // for the continuation once.
    if (std::find(handle_scratch_.begin(), handle_scratch_.end(), origin.original) !=
        handle_scratch_.end()) {
      return;
    }
    handle_scratch_.push_back(origin.original);
  };
  for (const TrackHandle& handle : handles) {
    const Origin* origin = origin_of(handle);
    if (origin == nullptr) continue;
    // A track in no group skips the duplicate search, which walks the whole scratch list.
    if (origin->continued.empty() && origin->first == origin->ours.id) {
      if (origin->source == source) handle_scratch_.push_back(origin->original);
      continue;
    }
    add(*origin);
    for (const uint32_t member : origin->continued) add(origins_[member]);
  }
}

uint32_t MultiReplay::own_payload_count(const Origin& origin, int64_t time, uint8_t index) const {
  return sources_[origin.source]->payload_count(origin.original, time, index);
}

// Finds which track of a group stores the payload and its occurrence there, counting the first
// track's payloads, then each continuation's in the order they joined. If the first has 2 and the
// next has 3, occurrence 3 leaves 1 after the first, so the answer is the second track with
// occurrence 1.
MultiReplay::PayloadHolder MultiReplay::payload_holder(const Origin& origin, int64_t time,
                                                       uint8_t index, uint32_t occurrence) const {
  if (origin.continued.empty()) return PayloadHolder{&origin, occurrence};
  uint32_t left = occurrence;
  // Reduces `left` by each track passed over, so it must be called once per track, in group order.
  const auto holds = [&](const Origin& member) {
    const uint32_t count = own_payload_count(member, time, index);
    if (left < count) return true;
    left -= count;
    return false;
  };
  if (holds(origin)) return PayloadHolder{&origin, left};
  for (const uint32_t member : origin.continued) {
    if (holds(origins_[member])) return PayloadHolder{&origins_[member], left};
  }
  // Past the group's last payload, the request goes to the first track with its occurrence
  // unchanged. That number is at least the track's own count, so it cannot name one of its
  // payloads by mistake.
  return PayloadHolder{&origin, occurrence};
}

void MultiReplay::find_descriptors(std::optional<std::string_view> cls,
                                   std::optional<std::string_view> prop,
                                   std::optional<uint64_t> entity_id, uint64_t user,
                                   std::vector<TrackHandle>& out) const {
  for (size_t i = 0; i < sources_.size(); ++i) {
    // The source appends its own handles; they are translated where they stand.
    const size_t from = out.size();
    sources_[i]->find_descriptors(cls, prop, entity_id, user, out);
    // A track that continues one of an earlier source is listed as that one.
    const HandleMap& map = original_to_ours_[i];
    size_t kept = from;
    for (size_t j = from; j < out.size(); ++j) {
      const auto found = map.find(out[j]);
      // Drops handles not registered yet and continuations. A group shares cls, prop, entity_id
      // and user, so the filters that match a continuation match its first track too. `kept` never
      // passes `j`, so no handle is overwritten before it is read.
      if (found != map.end() && !continues(found->second)) out[kept++] = found->second;
    }
    out.resize(kept);
  }
}

// In id order and including continuations, which find_descriptors leaves out.
std::vector<TrackHandle> MultiReplay::descriptor_handles() const {
  std::vector<TrackHandle> handles;
  handles.reserve(origins_.size());
  for (const Origin& origin : origins_) handles.push_back(origin.ours);
  return handles;
}

TimeSpan MultiReplay::time_range() const {
  // Folding from an empty recording's span: every source's last is at least
  // that span's last (0), so the result is the plain fold's, and a replay
  // without sources reports what an empty recording reports.
  int64_t first = Inventory::kInitialFirstTime;
  int64_t last = Inventory::kInitialLastTime;
  for (const auto& source : sources_) {
    const TimeSpan span = source->time_range();
    first = std::min(first, span.first);
    last = std::max(last, span.last);
  }
  // The duration comes from the merged ends, not from adding durations: spans 5-10 and 20-30 give
  // 5-30, duration 25, gap included.
  return TimeSpan{span_duration(first, last), first, last};
}

Result<std::optional<StreamHeader>> MultiReplay::header() {
  if (sources_.empty()) return Error::message(std::string(kNoRecordingPresent));
  // Only the first source's header; source_headers collects those of all.
  return sources_.front()->header();
}

Result<std::vector<std::optional<StreamHeader>>> MultiReplay::source_headers() {
  if (sources_.empty()) return Error::message(std::string(kNoRecordingPresent));
  std::vector<std::optional<StreamHeader>> headers;
  headers.reserve(sources_.size());
  for (const auto& source : sources_) {
    std::vector<std::optional<StreamHeader>> own = TAMSIL_TRY(source->source_headers());
    // Appends a list rather than one header, because a source may itself return several.
    headers.insert(headers.end(), own.begin(), own.end());
  }
  return headers;
}

std::optional<DescriptorInfo> MultiReplay::descriptor_info(TrackHandle handle) const {
  const Origin* origin = origin_of(handle);
  if (origin == nullptr) return std::nullopt;
  return sources_[origin->source]->descriptor_info(origin->original);
}

Result<uint32_t> MultiReplay::count_in_range(std::span<const TrackHandle> handles,
                                             TimeRange range) {
  uint32_t count = 0;  // wraps, like each source's
  for (size_t i = 0; i < sources_.size(); ++i) {
    originals_of(i, handles);
    // The sources' counts simply add up, since originals_of gives each source only its own tracks.
    count += TAMSIL_TRY(sources_[i]->count_in_range(handle_scratch_, range));
  }
  return count;
}

Result<uint64_t> MultiReplay::query_range(std::span<const TrackHandle> handles, TimeRange range,
                                          std::span<TrackHandle> out_handles,
                                          std::span<int64_t> out_times,
                                          std::span<uint8_t> out_bytes) {
  // Must come before handles.front(), which is undefined on an empty span.
  if (handles.empty() || sources_.empty()) return uint64_t{0};
  TAMSIL_TRY(check_range_outputs(handles, out_handles, out_times, out_bytes));
  // One sample size serves the whole request; it turns a row count into a byte offset below.
  const size_t size_of = handles.front().size_of;
  const size_t capacity = out_times.size();
  size_t written = 0;
  for (size_t i = 0; i < sources_.size(); ++i) {
    // Rows stand in source order and are not merged by time, so a full output leaves later sources
    // unasked.
    if (written == capacity) break;
    originals_of(i, handles);
    // Each source gets only the room that is left: with 3 rows written and size_of 4, its bytes
    // start at 12. If a later source fails, the error is returned although earlier rows are
    // already in the outputs.
    const uint64_t wrote = TAMSIL_TRY(
        sources_[i]->query_range(handle_scratch_, range, out_handles.subspan(written),
                                 out_times.subspan(written), out_bytes.subspan(written * size_of)));
    // Checked before the loop below uses `wrote` as its bound on out_handles.
    TAMSIL_CHECK(wrote <= capacity - written, "MultiReplay: a source wrote beyond its room");
    const HandleMap& map = original_to_ours_[i];
    for (size_t j = written; j < written + wrote; ++j) {
      const auto found = map.find(out_handles[j]);
      TAMSIL_CHECK(found != map.end(), "MultiReplay: a source wrote a handle not asked for");
      // Rows from a continuation carry the continuation's own handle, even when the caller asked
      // for the first track.
      out_handles[j] = found->second;
    }
    written += wrote;
  }
  return uint64_t{written};
}

Result<uint64_t> MultiReplay::read_payload(TrackHandle handle, int64_t time, uint8_t index,
                                           uint32_t occurrence, std::span<uint8_t> destination) {
  const Origin* origin = origin_of(handle);
  if (origin == nullptr) {
    return Error::message("When querying payload, could not map ours to index");
  }
  // For a group's first track, occurrences run on through the continuations; for a continuation
  // they cover its own payloads only.
  const PayloadHolder holder = payload_holder(*origin, time, index, occurrence);
  return sources_[holder.origin->source]->read_payload(holder.origin->original, time, index,
                                                       holder.occurrence, destination);
}

Result<uint64_t> MultiReplay::payload_length(TrackHandle handle, int64_t time, uint8_t index,
                                             uint32_t occurrence) const {
  const Origin* origin = origin_of(handle);
  if (origin == nullptr) {
    return Error::message("When querying payload, could not map ours to index");
  }
  const PayloadHolder holder = payload_holder(*origin, time, index, occurrence);
  return sources_[holder.origin->source]->payload_length(holder.origin->original, time, index,
                                                         holder.occurrence);
}

// Counts the same tracks that payload_holder walks, so the two must change together. An unknown
// handle counts 0, where the read and length queries return an error.
uint32_t MultiReplay::payload_count(TrackHandle handle, int64_t time, uint8_t index) const {
  const Origin* origin = origin_of(handle);
  if (origin == nullptr) return 0;
  uint32_t count = own_payload_count(*origin, time, index);
  for (const uint32_t member : origin->continued) {
    count += own_payload_count(origins_[member], time, index);
  }
  return count;
}

// Reads the sources one after another, so ids follow that order, not time. An error stops the
// pass: later sources are not read, but items already delivered and tracks already registered
// stay.
Status MultiReplay::read_incremental(ItemHandler* handler) {
  for (size_t i = 0; i < sources_.size(); ++i) {
    // Lives for one source's read only, so the source must not keep the pointer after it returns.
    Remap remap(*this, i, handler);
    TAMSIL_TRY(sources_[i]->read_incremental(&remap));
  }
  return ok_status();
}

}  // namespace tamsil
