// TrackView<Rec>: the read-only view of one cached track, its time stamps and
// its decoded records (equally many, the i-th record belonging to the i-th
// time) and its handle. It points into a channel cache and is valid until the
// next ingest into that cache.
//
// range(first, last) is the part of the track whose times t satisfy
// first <= t <= last (signed comparisons, both ends included, so every sample
// that shares the time of a bound is inside). It finds the part by bisection
// and so relies on the time stamps ascending, as the recording rule of
// strictly increasing time stamps per record kind makes them. On times that
// do not ascend it still ends, stays within the track and returns some
// consecutive part of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/fault.hpp"
#include "tamsil.h"

namespace tamsil {

namespace track_view_detail {

// The number of leading times below `bound` (`or_equal`: at or below it),
// found by halving [0, times.size()) as if the times ascended.
inline size_t bisect(std::span<const int64_t> times, int64_t bound, bool or_equal) {
  size_t low = 0;
  size_t high = times.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const bool before = or_equal ? times[middle] <= bound : times[middle] < bound;
    if (before) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace track_view_detail

template <class Rec>
struct TrackView {
  std::span<const int64_t> times;
  std::span<const Rec> records;
  TrackHandle handle{};

  size_t size() const { return times.size(); }
  bool empty() const { return times.empty(); }

  // The samples inside [first, last], with the same handle.
  TrackView range(int64_t first, int64_t last) const {
    TAMSIL_CHECK(times.size() == records.size(), "track view with unequal times and records");
    const size_t n = times.size();
    if (n == 0 || last < times.front() || first > times.back() || first > last) {
      return TrackView{{}, {}, handle};
    }
    const size_t low = track_view_detail::bisect(times, std::max(first, times.front()), false);
    const size_t high = track_view_detail::bisect(times, std::min(last, times.back()), true);
    if (high <= low) return TrackView{{}, {}, handle};  // only when the times do not ascend
    return TrackView{times.subspan(low, high - low), records.subspan(low, high - low), handle};
  }

  // The number of samples just before position `at` that share its time
  // (the samples stored earlier at an equal time): 0 for the usual distinct
  // times, found with one comparison; otherwise by bisection of the times
  // before it (at most `at` on times that do not ascend).
  size_t ties_before(size_t at) const {
    TAMSIL_CHECK(at < times.size(), "track view position out of range");
    if (at == 0 || times[at - 1] != times[at]) return 0;
    return at - track_view_detail::bisect(times.first(at), times[at], false);
  }

  // The position of the last sample of range(first, last), found with the
  // one bisection that range() uses for its end; absent when that part is
  // empty. On times that do not ascend it still ends and names a sample
  // inside [first, last], or none.
  std::optional<size_t> latest_within(int64_t first, int64_t last) const {
    TAMSIL_CHECK(times.size() == records.size(), "track view with unequal times and records");
    const size_t n = times.size();
    if (n == 0 || last < times.front() || first > times.back() || first > last) {
      return std::nullopt;
    }
    const size_t high = track_view_detail::bisect(times, std::min(last, times.back()), true);
    if (high == 0 || times[high - 1] < first || times[high - 1] > last) return std::nullopt;
    return high - 1;
  }
};

}  // namespace tamsil
