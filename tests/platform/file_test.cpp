/*
 * Exercises File on real files, each test in a fresh temporary directory that the fixture makes
 * and removes. An open function returns an OsStatus and fills a File passed by pointer, and that
 * File then writes, reads, seeks or closes. What was written is checked mostly through contents(),
 * a separate standard stream, so an error shared by File's write and read paths cannot hide.
 * Failures are compared as OsErrorKind values, which lets one expectation serve on several
 * systems. Tests that need a FIFO or /dev/full skip themselves where there is none.
 */
#include "platform/file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/os_support.hpp"

namespace tamsil::platform {
namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two random numbers go into the name so that test processes running at the same time do not
    // share a directory, which TearDown of one would delete under the other.
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("tamsil-file-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "f.bin").string();
  }
  // Runs after the locals of the test body are destroyed, so no File declared in a test still
  // exists when the directory goes.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string contents() const {
    // Binary mode keeps the stream from translating line ends on Windows. The file is opened anew
    // on each call, and one that cannot be opened reads as an empty string.
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(FileTest, WritesCreateAndTruncate) {
  { std::ofstream(path_) << "old contents that are longer"; }
  File file;
  ASSERT_TRUE(File::open_for_writing(path_, &file).ok());
  EXPECT_TRUE(file.is_open());
  // Opening alone must drop the old text, before any write. Without truncation, the later write of
  // 3 bytes would leave "new contents that are longer".
  EXPECT_TRUE(contents().empty());
  const std::string text = "new";
  ASSERT_TRUE(file.write_all(reinterpret_cast<const uint8_t*>(text.data()), text.size()).ok());
  // A null pointer is accepted together with length 0, so callers may pass the data() of an empty
  // buffer.
  ASSERT_TRUE(file.write_all(nullptr, 0).ok());
  EXPECT_TRUE(file.close().ok());
  EXPECT_FALSE(file.is_open());
  // Closing a closed File succeeds and does nothing, while a write to it, below, is refused with
  // BadHandle.
  EXPECT_TRUE(file.close().ok());
  EXPECT_EQ(contents(), "new");
  EXPECT_EQ(file.write_all(reinterpret_cast<const uint8_t*>(text.data()), 1).kind(),
            OsErrorKind::BadHandle);
}

// Bytes reach the disk as they are: no line ends are translated and no byte
// ends the file early (as a C runtime's text mode would do).
TEST_F(FileTest, BytesAreStoredAsTheyAre) {
  // Eight picked bytes and then every byte value once, 264 in all. The picked ones put line ends
  // and 0x1A next to each other and early, so that a cut or a translation shows.
  std::vector<uint8_t> bytes = {'\r', '\n', '\n', 0x1A, '\r', 0, 0x1A, '\n'};
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
  File file;
  ASSERT_TRUE(File::open_for_writing(path_, &file).ok());
  ASSERT_TRUE(file.write_all(bytes.data(), bytes.size()).ok());
  ASSERT_TRUE(file.close().ok());
  // Four of the 264 bytes are '\n'. Turning each into "\r\n" would give a size of 268.
  EXPECT_EQ(std::filesystem::file_size(path_), bytes.size());
  const std::string on_disk = contents();
  EXPECT_EQ(std::vector<uint8_t>(on_disk.begin(), on_disk.end()), bytes);

  ASSERT_TRUE(File::open_for_reading(path_, &file).ok());
  // One byte more than the file holds, so the last read_some still has room to ask for a byte and
  // find the end, and a surplus byte in the file would be seen.
  std::vector<uint8_t> read(bytes.size() + 1);
  size_t total = 0;
  // A read may return fewer bytes than asked, so the loop goes on until one returns 0. count
  // starts at 1 only to enter the loop.
  for (size_t count = 1; count > 0; total += count) {
    ASSERT_TRUE(file.read_some(read.data() + total, read.size() - total, &count).ok());
  }
  read.resize(total);
  EXPECT_EQ(read, bytes);
}

TEST_F(FileTest, MovingHandsTheDescriptorOver) {
  File first;
  ASSERT_TRUE(File::open_for_writing(path_, &first).ok());
  File second = std::move(first);
  EXPECT_FALSE(first.is_open());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  const uint8_t byte = 'x';
  EXPECT_TRUE(second.write_all(&byte, 1).ok());
  // Assigns an empty File over the open one instead of calling close(); the byte written before
  // must be in the file afterwards.
  second = File();
  EXPECT_EQ(contents(), "x");
}

TEST_F(FileTest, OpenFailures) {
  File file;
  EXPECT_EQ(File::open_for_writing(dir_.string(), &file).kind(), OsErrorKind::IsADirectory);
  // The parent directory "no" does not exist, and opening for writing does not create it.
  EXPECT_EQ(File::open_for_writing((dir_ / "no" / "such").string(), &file).kind(),
            OsErrorKind::NotFound);
  // The explicit length 3 keeps the zero byte in the string. Passed on as a C string, the path
  // would end there and name the file "a" instead, so it has to be refused.
  EXPECT_EQ(File::open_for_writing(std::string("a\0b", 3), &file).kind(),
            OsErrorKind::InvalidArgument);
  EXPECT_FALSE(file.is_open());
}

TEST_F(FileTest, FullDeviceReportsNoSpace) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  File file;
  // /dev/full opens like any device and fails on writing, so the error has to come from write_all
  // and not from the open.
  ASSERT_TRUE(File::open_for_writing("/dev/full", &file).ok());
  const uint8_t byte = 0;
  EXPECT_EQ(file.write_all(&byte, 1).kind(), OsErrorKind::NoSpace);
}

TEST_F(FileTest, ReadsSeeksAndSizes) {
  { std::ofstream(path_, std::ios::binary) << "0123456789"; }
  File file;
  ASSERT_TRUE(File::open_for_reading(path_, &file).ok());
  uint64_t size = 0;
  ASSERT_TRUE(file.size(&size).ok());
  EXPECT_EQ(size, 10u);
  uint8_t bytes[16] = {};
  // Starts at a value no read here can give, so a count that read_some failed to set would show.
  size_t count = 99;
  ASSERT_TRUE(file.read_some(bytes, 4, &count).ok());
  EXPECT_EQ(std::string(bytes, bytes + count), "0123");
  ASSERT_TRUE(file.seek(8).ok());
  // Asks for 16 bytes at offset 8 of 10 and gets the 2 that are left: a short read is a success,
  // not an error.
  ASSERT_TRUE(file.read_some(bytes, sizeof bytes, &count).ok());
  EXPECT_EQ(std::string(bytes, bytes + count), "89");
  ASSERT_TRUE(file.read_some(bytes, sizeof bytes, &count).ok());
  EXPECT_EQ(count, 0u) << "the end of the file reads 0 bytes";
  // Seeking beyond the end is allowed, as lseek allows it; reads there find the end.
  ASSERT_TRUE(file.seek(100).ok());
  ASSERT_TRUE(file.read_some(bytes, sizeof bytes, &count).ok());
  EXPECT_EQ(count, 0u);
  // A read-only file refuses writes (POSIX: the descriptor is not open for
  // writing; Windows: the handle has no write access).
  const OsStatus refused = file.write_all(bytes, 1);
  EXPECT_TRUE(refused.kind() == OsErrorKind::BadHandle ||
              refused.kind() == OsErrorKind::AccessDenied)
      << refused.code();
  EXPECT_TRUE(file.close().ok());
  EXPECT_EQ(file.read_some(bytes, 1, &count).kind(), OsErrorKind::BadHandle);
  EXPECT_EQ(file.seek(0).kind(), OsErrorKind::BadHandle);
  EXPECT_EQ(file.size(&size).kind(), OsErrorKind::BadHandle);
}

TEST_F(FileTest, OnlyRegularFilesOpenForReading) {
  File file;
  EXPECT_EQ(File::open_for_reading(dir_.string(), &file).kind(), OsErrorKind::IsADirectory);
  EXPECT_EQ(File::open_for_reading((dir_ / "absent").string(), &file).kind(),
            OsErrorKind::NotFound);
  EXPECT_EQ(File::open_for_reading(std::string("a\0b", 3), &file).kind(),
            OsErrorKind::InvalidArgument);
  // A device is no regular file.
  EXPECT_EQ(File::open_for_reading(tamsil_test::null_device(), &file).kind(),
            OsErrorKind::InvalidArgument);
  EXPECT_FALSE(file.is_open());
}

// A FIFO without a writer would block a plain open; it is refused at once.
TEST_F(FileTest, AFifoIsRefusedAtOnce) {
  if (!tamsil_test::has_fifos()) GTEST_SKIP() << tamsil_test::kNoFifos;
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_TRUE(tamsil_test::make_fifo(fifo));
  File file;
  EXPECT_EQ(File::open_for_reading(fifo, &file).kind(), OsErrorKind::InvalidArgument);
  EXPECT_FALSE(file.is_open());
}

// Writing a FIFO would block until a reader comes, and then feed a process
// instead of a file: refused at once like reading, with a reader or without.
TEST_F(FileTest, WritingAFifoIsRefusedAtOnce) {
  if (!tamsil_test::has_fifos()) GTEST_SKIP() << tamsil_test::kNoFifos;
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_TRUE(tamsil_test::make_fifo(fifo));
  // Both cases are needed: under POSIX a non-blocking open for writing fails by itself when the
  // FIFO has no reader, but succeeds when it has one.
  for (const bool with_reader : {false, true}) {
    SCOPED_TRACE(with_reader ? "with a reader" : "without a reader");
    const int reader = with_reader ? tamsil_test::open_fifo_reader(fifo) : -1;
    ASSERT_EQ(reader >= 0, with_reader);
    File file;
    // None is not the expected result, so the check below passes only if the open really returned
    // InvalidArgument.
    OsErrorKind kind = OsErrorKind::None;
    EXPECT_TRUE(tamsil_test::returns_at_once(
        [&] { kind = File::open_for_writing(fifo, &file).kind(); }, fifo));
    EXPECT_EQ(kind, OsErrorKind::InvalidArgument);
    EXPECT_FALSE(file.is_open());
    tamsil_test::close_fifo_reader(reader);
  }
  // A device still takes writes.
  File null_device;
  // Only reading is limited to regular files: the same null device is refused by open_for_reading
  // in OnlyRegularFilesOpenForReading.
  ASSERT_TRUE(File::open_for_writing(tamsil_test::null_device(), &null_device).ok());
  const uint8_t byte = 1;
  EXPECT_TRUE(null_device.write_all(&byte, 1).ok());
}

}  // namespace
}  // namespace tamsil::platform
