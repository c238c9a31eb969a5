// The groups of target cases. Each records what it needs into files under
// the settings' directory (removed again afterwards), measures, and adds its
// rows to the table.
#pragma once

#include <cstdint>
#include <string>

#include "table.hpp"

namespace tamsil::bench {

struct Settings {
  bool quick = false;  // small sizes: a smoke test of about a minute
  std::string dir;     // where recordings are written
  std::string self;    // this program, for the cases measured in a process of their own

  std::string path(const std::string& name) const { return dir + "/" + name; }
};

// Recording combined gaze through the C interface against Snappy compression
// of the same chunks; the per-sample cost from small to large recordings.
void recording_cases(const Settings& settings, Table& table);
// Reading a gaze recording against Snappy decompression of its arrays into
// fresh memory; the per-sample cost from small to large; the reader's peak
// and held memory against the decoded data.
void reading_cases(const Settings& settings, Table& table);
// The latest-in-range query against one binary search; track times against
// a copy of the same times.
void query_cases(const Settings& settings, Table& table);
// Reading a scene of colliders, the scrub and the label query at ten times
// the colliders and labels.
void scene_cases(const Settings& settings, Table& table);
// A received (block) recording of a two-user session against its file
// recording: reading per sample, and count and data queries over 2 s.
void received_cases(const Settings& settings, Table& table);
// The generic count and data queries of a 1 Hz track of that session at
// 600 s and 40 minutes, received against file, over all time and random
// ranges.
void received_query_cases(const Settings& settings, Table& table);

// Reading a large gaze recording in fresh processes spaced seconds apart:
// the median against the fastest and against large pages turned off.
void steadiness_cases(const Settings& settings, Table& table);

// The seconds of one read of the recording at `path`, measured in this
// process (with transparent huge pages off for it when asked): prints them.
int print_read_seconds(const std::string& path, bool without_large_pages);

// The reader's memory while it reads the recording at `path`, measured in
// this process: prints "<peak bytes> <held bytes>" above the resident set
// before the read.
int print_read_memory(const std::string& path);

}  // namespace tamsil::bench
