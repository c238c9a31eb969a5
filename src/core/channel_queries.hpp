// The two queries over one channel cache on behalf of one user, written once
// for every record type. Both only read the cache and build their results in
// the caller's ResultArena, valid until its reset.
//
// query_latest_per_track(cache, arena, range, user): for every (entity, user)
// key of the user, the latest sample inside the inclusive range over all the
// tracks filed under the key (a stacked recording files one track per file
// under a key): the sample at the highest position of its track whose time is
// at most range.end and at least range.start. Among samples of equal time the
// one stored later wins, and then the one of the later track; each track
// costs one bisection over its times (TrackView::latest_within). The entry holds
// a copy of the record, the handle of the track it came from, its time and
// its ties: the records stored before it in its track at the same time
// (usually none), from which a payload reader counts its occurrence. A
// key whose tracks have no sample in the range adds nothing; a range whose
// start lies after its end selects nothing. Entries come in the cache's key
// order, which is not defined. The four vectors are created with room for
// every track of the cache (of all users), so they never grow.
//
// query_track_times(cache, arena, user): every stored time of every track of
// the user, ascending (signed) and each value once. The tracks' times are
// merged when each track's ascend (merged_times.hpp), and sorted otherwise.
//
// A key without a track breaks the cache's invariant: an internal fault.
// Both rely on the times of each track ascending, as the recording rule of
// strictly increasing time stamps makes them; otherwise the latest entry is
// not defined.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/fault.hpp"
#include "core/merged_times.hpp"
#include "core/result_arena.hpp"
#include "stream/replay/channel_cache.hpp"
#include "stream/time_range.hpp"
#include "tamsil.h"

namespace tamsil {

template <class Rec>
struct ChannelQueryResult {
  ArenaVector<Rec> records;
  ArenaVector<TrackHandle> handles;
  ArenaVector<int64_t> times;
  ArenaVector<std::span<const Rec>> ties;

  size_t size() const { return times.size(); }
  bool empty() const { return times.empty(); }
};

// The part inside `range` of the key's track whose last sample there is the
// latest (equal times: the later track), or nothing when no track has a
// sample in the range. Its last time and record are the key's latest.
template <class Rec>
std::optional<TrackView<Rec>> latest_in_range(const KeyTracks<Rec>& tracks, TimeRange range) {
  std::optional<TrackView<Rec>> best;
  for (const TrackView<Rec> track : tracks) {
    const TrackView<Rec> cut = track.range(range.start, range.end);
    if (cut.empty()) continue;
    if (!best || cut.times.back() >= best->times.back()) best = cut;
  }
  return best;
}

// The latest sample inside `range` over the key's tracks (equal times: the
// later track): one bisection per track (TrackView::latest_within).
template <class Rec>
struct LatestSample {
  const Rec* record;
  TrackHandle handle;
  int64_t time;
  std::span<const Rec> ties;  // the records before it in its track at its time
};

template <class Rec>
std::optional<LatestSample<Rec>> latest_sample(const KeyTracks<Rec>& tracks, TimeRange range) {
  std::optional<LatestSample<Rec>> best;
  for (const TrackView<Rec> track : tracks) {
    const std::optional<size_t> at = track.latest_within(range.start, range.end);
    if (!at) continue;
    const int64_t time = track.times[*at];
    if (!best || time >= best->time) {
      best = LatestSample<Rec>{&track.records[*at], track.handle, time,
                               track.records.subspan(0, *at).last(track.ties_before(*at))};
    }
  }
  return best;
}

template <ChannelTraits Traits>
ChannelQueryResult<typename Traits::Record> query_latest_per_track(const Cache<Traits>& cache,
                                                                   ResultArena& arena,
                                                                   TimeRange range, uint64_t user) {
  using Rec = typename Traits::Record;
  const size_t room = cache.track_count();
  ChannelQueryResult<Rec> result{
      ArenaVector<Rec>(arena, room), ArenaVector<TrackHandle>(arena, room),
      ArenaVector<int64_t>(arena, room), ArenaVector<std::span<const Rec>>(arena, room)};
  cache.walk_keys([&](const EntityUser& key, const KeyTracks<Rec>& tracks) {
    if (key.user != user) return;
    TAMSIL_CHECK(!tracks.empty(), "Must exist");
    const std::optional<LatestSample<Rec>> best = latest_sample(tracks, range);
    if (!best) return;
    result.records.push_back(*best->record);
    result.handles.push_back(best->handle);
    result.times.push_back(best->time);
    result.ties.push_back(best->ties);
  });
  return result;
}

template <ChannelTraits Traits>
ArenaVector<int64_t> query_track_times(const Cache<Traits>& cache, ResultArena& arena,
                                       uint64_t user) {
  using Rec = typename Traits::Record;
  size_t total = 0;
  size_t lists = 0;
  cache.walk_keys([&](const EntityUser& key, const KeyTracks<Rec>& tracks) {
    if (key.user != user) return;
    TAMSIL_CHECK(!tracks.empty(), "Requested track must exist.");
    for (const TrackView<Rec> track : tracks) total += track.size();
    lists += tracks.size();
  });
  ArenaVector<std::span<const int64_t>> per_track(arena, lists);
  cache.walk_keys([&](const EntityUser& key, const KeyTracks<Rec>& tracks) {
    if (key.user != user) return;
    for (const TrackView<Rec> track : tracks) per_track.push_back(track.times);
  });
  ArenaVector<int64_t> times = ArenaVector<int64_t>::zeroed(arena, total);
  if (lists_ascend(per_track.span())) {
    times.truncate(merge_ascending_unique(per_track.span(), times.data()));
    return times;
  }
  // Times that do not ascend (not written by this library's recorder).
  size_t at = 0;
  for (const std::span<const int64_t> list : per_track) {
    std::copy(list.begin(), list.end(), times.begin() + at);
    at += list.size();
  }
  std::sort(times.begin(), times.end());
  times.truncate(static_cast<size_t>(std::unique(times.begin(), times.end()) - times.begin()));
  return times;
}

// The position of the entry with the greatest time (the first of equal
// ones), for the callers that answer with a single value; absent for an
// empty result.
template <class Rec>
std::optional<size_t> latest_entry(const ChannelQueryResult<Rec>& result) {
  if (result.empty()) return std::nullopt;
  size_t best = 0;
  for (size_t i = 1; i < result.size(); ++i) {
    if (result.times[i] > result.times[best]) best = i;
  }
  return best;
}

}  // namespace tamsil
