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

// The reader's memory while it reads the recording at `path`, measured in
// this process: prints "<peak bytes> <held bytes>" above the resident set
// before the read.
int print_read_memory(const std::string& path);

}  // namespace tamsil::bench
