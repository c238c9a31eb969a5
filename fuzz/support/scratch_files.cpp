/*
 * Puts in-memory bytes into files that can be opened by path, and cuts one input into several
 * pieces. The directory appears with the first scratch_path call; write_file creates none. Pieces
 * are views into the input, which must outlive them.
 */
#include "support/scratch_files.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "support/findings.hpp"

namespace tamsil_fuzz {
namespace {

namespace fs = std::filesystem;

struct ScratchDir {
  fs::path path;

  ScratchDir() {
    std::random_device random;
    const uint64_t tag = (static_cast<uint64_t>(random()) << 32) ^ random();
    path = fs::temp_directory_path() / ("tamsil-fuzz-" + std::to_string(tag));
    std::error_code error;
    fs::create_directories(path, error);
    if (error) finding("cannot create the scratch directory", path.string().c_str());
  }
  ~ScratchDir() {
    std::error_code error;
    fs::remove_all(path, error);
  }
};

const ScratchDir& scratch_dir() {
  static const ScratchDir dir;
  return dir;
}

}  // namespace

std::string scratch_path(std::string_view name) {
  return (scratch_dir().path / fs::path(std::string(name))).string();
}

void write_file(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer before the check, so a late write failure still shows in the stream
  // state.
  out.close();
  if (!out) finding("cannot write a scratch file", path.c_str());
}

void remove_file(const std::string& path) {
  std::error_code error;
  fs::remove(path, error);
}

std::vector<std::span<const uint8_t>> split_files(std::span<const uint8_t> input,
                                                  size_t max_pieces) {
  std::vector<std::span<const uint8_t>> pieces;
  const auto* separator = reinterpret_cast<const uint8_t*>(kFileSeparator.data());
  auto rest = input;
  // The + 1 keeps a slot for the remainder, so a limit of 0 or 1 returns the input whole.
  while (pieces.size() + 1 < max_pieces) {
    const auto found =
        std::search(rest.begin(), rest.end(), separator, separator + kFileSeparator.size());
    if (found == rest.end()) break;
    const size_t at = static_cast<size_t>(found - rest.begin());
    pieces.push_back(rest.first(at));
    // For a--next-file--b, at is 1 and the separator 13 bytes, so rest starts at offset 14.
    rest = rest.subspan(at + kFileSeparator.size());
  }
  // Pushed even when empty: an input ending in a separator gives an empty last piece.
  pieces.push_back(rest);
  return pieces;
}

}  // namespace tamsil_fuzz
