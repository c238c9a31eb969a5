#include "stream/io/companion_path.hpp"

#include <gtest/gtest.h>

namespace tamsil {
namespace {

using platform::PathSyntax;

struct CompanionCase {
  const char* path;
  const char* posix;    // the companion where only '/' separates folders
  const char* windows;  // the companion where '/' and '\' do, after a drive or share
};

// Both syntaxes are plain text rules, so both are checked on every OS.
TEST(CompanionPathTest, ReplacesTheExtensionOfTheLastComponent) {
  const CompanionCase cases[] = {
      {"rec.tamsil", "rec.x", "rec.x"},
      {"rec", "rec.x", "rec.x"},
      {"rec.tar.gz", "rec.tar.x", "rec.tar.x"},
      {".hidden", ".hidden.x", ".hidden.x"},
      {".hidden.tamsil", ".hidden.x", ".hidden.x"},
      {"..hidden", "..x", "..x"},  // the last dot is not the first character
      {"rec.", "rec.x", "rec.x"},  // an empty extension
      {"rec.x", "rec.x", "rec.x"},
      {"/tmp/rec.tamsil", "/tmp/rec.x", "/tmp/rec.x"},
      {"dir.d/rec", "dir.d/rec.x", "dir.d/rec.x"},  // a dot in a folder is no extension
      {"dir.d/.hidden", "dir.d/.hidden.x", "dir.d/.hidden.x"},
      {"rec.tamsil/", "rec.x", "rec.x"},  // trailing separators are ignored
      {"dir/rec.tamsil//", "dir/rec.x", "dir/rec.x"},
      {"/", "/.x", "/.x"},
      {"", ".x", ".x"},
      // A backslash is part of a POSIX name and a separator on Windows.
      {"C:\\data\\rec.tamsil", "C:\\data\\rec.x", "C:\\data\\rec.x"},
      {"dir.d\\rec", "dir.x", "dir.d\\rec.x"},
      {"dir.d\\.hidden", "dir.d\\.x", "dir.d\\.hidden.x"},
      {"dir\\rec.tamsil\\", "dir\\rec.x", "dir\\rec.x"},
      {"dir.d/sub.e\\rec", "dir.d/sub.x", "dir.d/sub.e\\rec.x"},
      // A drive or share prefix is no folder name.
      {"C:.hidden", "C:.x", "C:.hidden.x"},
      {"C:rec", "C:rec.x", "C:rec.x"},
      {"C:\\", "C:\\.x", "C:\\.x"},
      {"D:/dir.d/rec", "D:/dir.d/rec.x", "D:/dir.d/rec.x"},
      {"\\\\server.a\\share.b\\rec", "\\\\server.a\\share.x", "\\\\server.a\\share.b\\rec.x"},
      {"\\\\srv\\share\\.hidden", "\\\\srv\\share\\.x", "\\\\srv\\share\\.hidden.x"},
  };
  for (const CompanionCase& c : cases) {
    EXPECT_EQ(companion_path(c.path, PathSyntax::Posix), c.posix) << c.path;
    EXPECT_EQ(companion_path(c.path, PathSyntax::Windows), c.windows) << c.path;
  }
}

TEST(CompanionPathTest, TheDefaultIsThisSystemsSyntax) {
#ifdef _WIN32
  EXPECT_EQ(companion_path("dir.d\\rec"), "dir.d\\rec.x");
#else
  EXPECT_EQ(companion_path("dir.d\\rec"), "dir.x");
#endif
}

}  // namespace
}  // namespace tamsil
