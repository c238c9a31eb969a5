#include "platform/path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tamsil::platform {
namespace {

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
  ASSERT_TRUE(stat_path(at("a"), &a).ok());
  ASSERT_TRUE(stat_path(at("b"), &b).ok());
  ASSERT_TRUE(stat_path(at("link"), &link).ok());
  ASSERT_TRUE(stat_path(at("dir"), &dir).ok());
  ASSERT_TRUE(stat_path(at("fifo"), &fifo).ok());
  EXPECT_TRUE(a.regular);
  EXPECT_TRUE(link.regular) << "links are followed";
  EXPECT_FALSE(dir.regular);
  EXPECT_FALSE(fifo.regular);
  EXPECT_TRUE(a.same_file(link));
  EXPECT_TRUE(a.same_file(a));
  EXPECT_FALSE(a.same_file(b));
}

TEST_F(PathStatusTest, FailuresAreKinds) {
  PathStatus status;
  EXPECT_EQ(stat_path(at("missing"), &status).kind(), OsErrorKind::NotFound);
  EXPECT_EQ(stat_path(std::string("a\0b", 3), &status).kind(), OsErrorKind::InvalidArgument);
}

}  // namespace
}  // namespace tamsil::platform
