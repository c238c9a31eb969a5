#include "platform/path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tamsil::platform {
namespace {

TEST(PathTest, CompanionReplacesTheExtensionOfTheLastComponent) {
  const struct {
    const char* path;
    const char* companion;
  } cases[] = {
      {"rec.tamsil", "rec.x"},
      {"rec", "rec.x"},
      {"rec.tar.gz", "rec.tar.x"},
      {".hidden", ".hidden.x"},
      {".hidden.tamsil", ".hidden.x"},
      {"..hidden", "..x"},  // the last dot is not the first character
      {"rec.", "rec.x"},    // an empty extension
      {"rec.x", "rec.x"},
      {"/tmp/rec.tamsil", "/tmp/rec.x"},
      {"dir.d/rec", "dir.d/rec.x"},  // a dot in a directory is no extension
      {"dir.d/.hidden", "dir.d/.hidden.x"},
      {"rec.tamsil/", "rec.x"},  // trailing separators are ignored
      {"dir/rec.tamsil//", "dir/rec.x"},
      {"C:\\data\\rec.tamsil", "C:\\data\\rec.x"},  // a backslash is part of the name
      {"/", "/.x"},
      {"", ".x"},
  };
  for (const auto& c : cases) EXPECT_EQ(companion_path(c.path), c.companion) << c.path;
}

class PathStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("tamsil-path-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string at(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(PathStatusTest, TellsKindsAndIdentities) {
  { std::ofstream(at("a")) << "a"; }
  { std::ofstream(at("b")) << "b"; }
  std::filesystem::create_symlink(at("a"), at("link"));
  std::filesystem::create_directory(at("dir"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);

  PathStatus a, b, link, dir, fifo;
  ASSERT_EQ(stat_path(at("a"), &a), 0);
  ASSERT_EQ(stat_path(at("b"), &b), 0);
  ASSERT_EQ(stat_path(at("link"), &link), 0);
  ASSERT_EQ(stat_path(at("dir"), &dir), 0);
  ASSERT_EQ(stat_path(at("fifo"), &fifo), 0);
  EXPECT_TRUE(a.regular);
  EXPECT_TRUE(link.regular) << "links are followed";
  EXPECT_FALSE(dir.regular);
  EXPECT_FALSE(fifo.regular);
  EXPECT_TRUE(a.same_file(link));
  EXPECT_TRUE(a.same_file(a));
  EXPECT_FALSE(a.same_file(b));
}

TEST_F(PathStatusTest, FailuresAreErrnoValues) {
  PathStatus status;
  EXPECT_EQ(stat_path(at("missing"), &status), ENOENT);
  EXPECT_EQ(stat_path(std::string("a\0b", 3), &status), EINVAL);
}

}  // namespace
}  // namespace tamsil::platform
