/*
 * Checks stat_path, which fills a PathStatus for a path, on files, directories, links and FIFOs
 * made in a temporary directory per test. A PathStatus tells whether the path is a regular file,
 * and same_file compares two of them, so that different spellings and links can be recognised as
 * one file. Failures come back as the kind of the returned OsStatus.
 */
#include "platform/path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/os_support.hpp"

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

  // Gives the full path of an entry in the test's directory; the entry need not exist.
  std::string at(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(PathStatusTest, TellsKindsAndIdentities) {
  { std::ofstream(at("a")) << "a"; }
  { std::ofstream(at("b")) << "b"; }
  std::filesystem::create_directory(at("dir"));

  // a and again come from two separate calls on one path, so same_file must rest on the file's
  // identity and not on the PathStatus object.
  PathStatus a, again, b, dir;
  ASSERT_TRUE(stat_path(at("a"), &a).ok());
  ASSERT_TRUE(stat_path(at("a"), &again).ok());
  ASSERT_TRUE(stat_path(at("b"), &b).ok());
  ASSERT_TRUE(stat_path(at("dir"), &dir).ok());
  EXPECT_TRUE(a.regular);
  EXPECT_FALSE(dir.regular);
  EXPECT_TRUE(a.same_file(again));
  EXPECT_FALSE(a.same_file(b));
  EXPECT_FALSE(a.same_file(dir));
  // Another spelling of the same path names the same file.
  PathStatus dotted;
  // Goes through "dir" and back with "..", which is why that directory has to exist: POSIX looks
  // up each component on the way.
  ASSERT_TRUE(stat_path((dir_ / "dir" / ".." / "a").string(), &dotted).ok());
  EXPECT_TRUE(a.same_file(dotted));
}

TEST_F(PathStatusTest, LinksAreFollowed) {
  { std::ofstream(at("a")) << "a"; }
  std::error_code error;
  // The overload with an error code does not throw, so a system that denies making links leads to
  // a skip and not to a failure.
  std::filesystem::create_symlink(at("a"), at("link"), error);
  if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
  PathStatus a, link;
  ASSERT_TRUE(stat_path(at("a"), &a).ok());
  ASSERT_TRUE(stat_path(at("link"), &link).ok());
  EXPECT_TRUE(link.regular) << "links are followed";
  EXPECT_TRUE(a.same_file(link));
}

TEST_F(PathStatusTest, AFifoIsNoRegularFile) {
  if (!tamsil_test::has_fifos()) GTEST_SKIP() << tamsil_test::kNoFifos;
  ASSERT_TRUE(tamsil_test::make_fifo(at("fifo")));
  PathStatus fifo;
  // Asking for the status does not open the FIFO, so it succeeds without a writer on the other
  // side.
  ASSERT_TRUE(stat_path(at("fifo"), &fifo).ok());
  EXPECT_FALSE(fifo.regular);
}

TEST_F(PathStatusTest, FailuresAreKinds) {
  PathStatus status;
  EXPECT_EQ(stat_path(at("missing"), &status).kind(), OsErrorKind::NotFound);
  EXPECT_EQ(stat_path(std::string("a\0b", 3), &status).kind(), OsErrorKind::InvalidArgument);
}

}  // namespace
}  // namespace tamsil::platform
