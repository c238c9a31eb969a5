/*
 * Fixes the program's two own version numbers, the build 0 given to versions read from a header,
 * and the rule that compatibility looks at the major alone.
 */
#include "common/version.hpp"

#include <gtest/gtest.h>

namespace tamsil {
namespace {

TEST(VersionTest, OwnVersionsCarryBuild4660) {
  const Version stream = stream_format_version();
  EXPECT_EQ(stream.major, 2);
  EXPECT_EQ(stream.minor, 0);
  EXPECT_EQ(stream.patch, 0);
  EXPECT_EQ(stream.build, 4660);
  const Version data = dialect_version();
  EXPECT_EQ(data.major, 4);
  EXPECT_EQ(data.minor, 0);
  EXPECT_EQ(data.patch, 0);
  EXPECT_EQ(data.build, 4660);
}

TEST(VersionTest, HeaderVersionsCarryBuild0) {
  const Version v = version_from_header(2, 7, 3);
  EXPECT_EQ(v.major, 2);
  EXPECT_EQ(v.minor, 7);
  EXPECT_EQ(v.patch, 3);
  EXPECT_EQ(v.build, 0);
}

TEST(VersionTest, CompatibilityComparesMajorsOnly) {
  struct Case {
    Version found;
    Version own;
    bool equal;
  };
  // 2.7.3 build 0 matches 2.0.0 build 4660 although minor, patch and build all differ. The refused
  // rows are one major above the own version (3 against 2, 5 against 4), so a newer major does not
  // pass either.
  const Case cases[] = {
      {version_from_header(2, 7, 3), stream_format_version(), true},
      {version_from_header(4, 1, 0), dialect_version(), true},
      {version_from_header(3, 0, 0), stream_format_version(), false},
      {version_from_header(5, 0, 0), dialect_version(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(major_equals(c.found, c.own), c.equal)
        << int(c.found.major) << "." << int(c.found.minor) << " vs " << int(c.own.major);
  }
}

}  // namespace
}  // namespace tamsil
