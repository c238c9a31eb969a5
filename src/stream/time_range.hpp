// Time ranges and spans of a recording, in microseconds.
#pragma once

#include <cstdint>

namespace tamsil {

// A query's range: `start` and `end` both included. A range whose start lies
// after its end selects nothing.
struct TimeRange {
  int64_t start = 0;
  int64_t end = 0;

  bool contains(int64_t time) const { return start <= time && time <= end; }
};

// What a replay reports of its recording: the first and last time and the
// duration last - first (computed with wrapping, as the span of a recording
// without timed records is first = the largest i64, last = 0).
struct TimeSpan {
  int64_t duration = 0;
  int64_t first = 0;
  int64_t last = 0;
};

}  // namespace tamsil
