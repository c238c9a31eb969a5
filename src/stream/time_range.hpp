// Time ranges and spans of a recording, in microseconds.
#pragma once

#include <cstdint>
#include <limits>

namespace tamsil {

// A query's range: `start` and `end` both included. A range whose start lies
// after its end selects nothing.
struct TimeRange {
  int64_t start = 0;
  int64_t end = 0;

  bool contains(int64_t time) const { return start <= time && time <= end; }
};

// What a replay reports of its recording: the first and last time and the
// duration last - first (span_duration).
struct TimeSpan {
  int64_t duration = 0;
  int64_t first = 0;
  int64_t last = 0;
};

// last - first, saturated: a span wider than the largest i64 (such as from
// the smallest i64 to the largest) has the largest i64 as its duration. The
// span of a recording without timed records (first = the largest i64,
// last = 0) is -9,223,372,036,854,775,807, which needs no saturation.
inline int64_t span_duration(int64_t first, int64_t last) {
  int64_t duration = 0;
  if (__builtin_sub_overflow(last, first, &duration)) {
    return last > first ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return duration;
}

}  // namespace tamsil
