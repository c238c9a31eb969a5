// Files that a fuzz target hands to the library by path.
//
// Each process writes into a directory of its own under the system's
// temporary directory (TMPDIR where it is set), named at random so that
// parallel runs and tests never share a file; the directory is removed when
// the process exits normally. A failure to write is a finding of the harness,
// not of the library, and aborts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tamsil_fuzz {

// The path of `name` inside this process's directory (created on first use).
std::string scratch_path(std::string_view name);

// Replaces the file at `path` with `bytes`.
void write_file(const std::string& path, std::span<const uint8_t> bytes);

// Removes the file at `path` if it is there.
void remove_file(const std::string& path);

// Splits an input into the pieces between separators: the way one fuzz input
// holds several files. An input without a separator is one piece.
inline constexpr std::string_view kFileSeparator = "--next-file--";
std::vector<std::span<const uint8_t>> split_files(std::span<const uint8_t> input,
                                                  size_t max_pieces);

}  // namespace tamsil_fuzz
