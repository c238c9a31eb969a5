// Files of the source tree that tests check (the README, the header, the
// format note), found from the tests' data folder.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace tamsil_test {

// The path of `relative` (such as "docs/format.md") in the source tree.
inline std::string project_path(std::string_view relative) {
  const std::string data = TAMSIL_TEST_DATA_DIR;  // <project>/tests/data
  return data.substr(0, data.rfind("/tests/data") + 1).append(relative);
}

// The whole text of `relative`, or nothing when it cannot be read.
inline std::optional<std::string> project_file_text(std::string_view relative) {
  std::ifstream in(project_path(relative), std::ios::binary);
  if (!in.good()) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace tamsil_test
