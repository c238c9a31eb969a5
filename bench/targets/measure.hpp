// Clocks, repetition and memory readings shared by the target cases.
//
// Every figure is the fastest of a few runs: on a shared machine the fastest
// run is the one least disturbed. A case that compares the library with a
// baseline alternates their runs, so that both meet the same conditions.
// Memory is read from the kernel's account of this process (resident set and
// its peak); where the system gives none, both read 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tamsil.h"

namespace tamsil::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds taken by one call of `work`.
template <class Work>
double timed(Work&& work) {
  const Clock::time_point start = Clock::now();
  work();
  return seconds_since(start);
}

// The fastest of `runs` pairs of runs: `library` and `baseline` alternate.
struct Pair {
  double library = 0.0;
  double baseline = 0.0;
};

template <class Library, class Baseline>
Pair fastest_pair(int runs, Library&& library, Baseline&& baseline) {
  Pair best{1e300, 1e300};
  for (int i = 0; i < runs; ++i) {
    const double l = library();
    const double b = baseline();
    if (l < best.library) best.library = l;
    if (b < best.baseline) best.baseline = b;
  }
  return best;
}

template <class Run>
double fastest(int runs, Run&& run) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const double s = run();
    if (s < best) best = s;
  }
  return best;
}

struct Memory {
  uint64_t resident = 0;  // bytes
  uint64_t peak = 0;      // bytes: the largest resident set so far
};

Memory memory_now();
// Makes the peak start again from the current resident set, where the system
// allows it.
void reset_peak_memory();

// Stops the program with a message when a library call fails; the queued
// log lines are printed first.
void check(::Error code, const char* what);
[[noreturn]] void fail(const std::string& what);

}  // namespace tamsil::bench
