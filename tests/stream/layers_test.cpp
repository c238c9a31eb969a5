// The stream library's folders form layers: the top holds what every part
// shares, and each part includes only the top and the parts below it, so
// that the record format can be read without the transport or the replays,
// and the folders' includes form no circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/project_files.hpp"

namespace {

namespace fs = std::filesystem;

// From the bottom up; "" is the top folder itself.
constexpr std::array<std::string_view, 6> kLayers = {"",          "format", "io",
                                                     "transport", "replay", "open"};
constexpr size_t kMostFilesAtTheTop = 12;

size_t rank_of(std::string_view part) {
  return static_cast<size_t>(std::find(kLayers.begin(), kLayers.end(), part) - kLayers.begin());
}

// The part a path under src/stream/ belongs to ("format/array_record.hpp"
// is in "format", "endian.hpp" in the top).
std::string part_of(std::string_view relative) {
  const size_t slash = relative.find('/');
  return slash == std::string_view::npos ? std::string() : std::string(relative.substr(0, slash));
}

struct Include {
  std::string file;    // relative to src/stream
  std::string target;  // relative to src/stream
};

std::vector<Include> stream_includes(const fs::path& root) {
  std::vector<Include> includes;
  constexpr std::string_view kPrefix = "#include \"stream/";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string file = entry.path().lexically_relative(root).generic_string();
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(kPrefix, 0) != 0) continue;
      const size_t end = line.find('"', kPrefix.size());
      includes.push_back({file, line.substr(kPrefix.size(), end - kPrefix.size())});
    }
  }
  return includes;
}

TEST(StreamLayers, EveryFolderIsALayer) {
  const fs::path root = tamsil_test::project_path("src/stream");
  ASSERT_TRUE(fs::is_directory(root)) << root;
  size_t files_at_the_top = 0;
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().generic_string();
    if (entry.is_directory()) {
      EXPECT_LT(rank_of(name), kLayers.size())
          << "src/stream/" << name << " has no place among the layers";
    } else {
      ++files_at_the_top;
    }
  }
  EXPECT_LE(files_at_the_top, kMostFilesAtTheTop);
}

TEST(StreamLayers, PartsIncludeOnlyTheTopAndThePartsBelowThem) {
  const fs::path root = tamsil_test::project_path("src/stream");
  const std::vector<Include> includes = stream_includes(root);
  ASSERT_FALSE(includes.empty());
  for (const Include& include : includes) {
    EXPECT_TRUE(fs::is_regular_file(root / include.target))
        << include.file << " includes stream/" << include.target << ", which does not exist";
    EXPECT_LE(rank_of(part_of(include.target)), rank_of(part_of(include.file)))
        << include.file << " includes stream/" << include.target;
  }
}

}  // namespace
