/*
 * Builds version values: the library's own parse the build text on each call, while those read
 * from a header never touch it.
 */
#include "common/version.hpp"

#include <charconv>
#include <cstring>

#include "common/fault.hpp"

namespace tamsil {

namespace {

constexpr const char* kBuildText = "1234";

int64_t parse_build() {
  int64_t value = 0;
  const char* end = kBuildText + std::strlen(kBuildText);
  auto [ptr, ec] = std::from_chars(kBuildText, end, value, 16);
  // from_chars stops without an error at the first character that is not a hexadecimal digit, so
  // only the ptr test rejects a text such as "12x4".
  if (ec != std::errc() || ptr != end) internal_fault("Failed to parse SHA1 hash");
  return value;
}

}  // namespace

Version version_new(uint8_t major, uint8_t minor, uint8_t patch) {
  Version v{};
  v.major = major;
  v.minor = minor;
  v.patch = patch;
  v.build = parse_build();
  return v;
}

Version version_from_header(uint8_t major, uint8_t minor, uint8_t patch) {
  Version v{};
  v.major = major;
  v.minor = minor;
  v.patch = patch;
  v.build = 0;
  return v;
}

Version stream_format_version() { return version_new(2, 0, 0); }
Version dialect_version() { return version_new(4, 0, 0); }

}  // namespace tamsil
