/*
 * Tests what sinks promise to the record writers: bytes arrive in order, and after a failed or
 * throwing write or flush the sink is broken and refuses everything that follows. The callback
 * tests collect calls in a global list, which each of them clears first. The tests of the common
 * sink behaviour use a MemorySink with injected failures and a sink whose hooks throw. The file
 * tests write into a temporary folder and read the file back while the sink is still open, which
 * shows what its buffer holds back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "stream/format/array_record.hpp"
#include "stream/format/format_id.hpp"
#include "stream/format/record_header.hpp"
#include "stream/io/callback_sink.hpp"
#include "stream/io/file_sink.hpp"
#include "stream/io/memory_sink.hpp"

namespace tamsil {
namespace {

// DataCallback carries no user data: the calls land in one global list.
std::vector<std::vector<uint8_t>> g_calls;

// Copies the bytes into the list, so the recorded calls do not depend on the caller's buffer.
void record_call(Sliceu8 data) { g_calls.emplace_back(data.data, data.data + data.len); }

TEST(CallbackSinkTest, OneCallPerWriteNoneForEmptyWrites) {
  g_calls.clear();
  CallbackSink sink(record_call);
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_TRUE(sink.write(bytes).ok());
  // An empty write succeeds but makes no call, and neither does the flush, so the list ends up
  // with just two entries.
  ASSERT_TRUE(sink.write({}).ok());
  ASSERT_TRUE(sink.flush().ok());
  ASSERT_TRUE(sink.write({bytes + 1, 1}).ok());
  EXPECT_EQ(g_calls, (std::vector<std::vector<uint8_t>>{{1, 2, 3}, {2}}));
}

TEST(CallbackSinkTest, StreamArrivesInTheWritersPieces) {
  g_calls.clear();
  CallbackSink sink(record_call);
  BufferPool<uint8_t> pool;
  ASSERT_TRUE(write_stream_header(sink, dialect_word()).ok());
  ASSERT_TRUE(write_array_record(sink, pool, make_handle(1, 2), std::vector<uint8_t>{1, 2},
                                 std::vector<int64_t>{5})
                  .ok());
  ASSERT_TRUE(write_end_record(sink).ok());
  // Four pieces of the stream header, three of the array record (kind, length, body) and two of
  // the end record, which has no body.
  ASSERT_EQ(g_calls.size(), 4u + 3u + 2u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g_calls[i].size(), 4u);
  EXPECT_EQ(g_calls[4], std::vector<uint8_t>{1});
  ASSERT_EQ(g_calls[5].size(), 4u);
  // Comparing only the lowest length byte is enough here because the body, with one sample of two
  // bytes, stays below 256 bytes.
  EXPECT_EQ(g_calls[5][0], g_calls[6].size());
  EXPECT_EQ(g_calls[7], std::vector<uint8_t>{5});
  EXPECT_EQ(g_calls[8], (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A C++ callback that throws at its call `g_throw_at` (counting from 0).
size_t g_throw_at = SIZE_MAX;
// The size of g_calls serves as the number of the current call, so the list has to be cleared
// before a test sets g_throw_at. With SIZE_MAX no call throws.
void throwing_call(Sliceu8 data) {
  if (g_calls.size() == g_throw_at) {
    g_calls.emplace_back();  // counts the call
    throw std::runtime_error("the caller's disk is full");
  }
  record_call(data);
}

TEST(CallbackSinkTest, ACallbackThatThrowsBreaksTheSink) {
  g_calls.clear();
  g_throw_at = 1;
  CallbackSink sink(throwing_call);
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_TRUE(sink.write(bytes).ok());
  // The exception reaches the caller with its own type instead of becoming a Status, and the sink
  // must still be marked broken on the way out.
  EXPECT_THROW((void)sink.write(bytes), std::runtime_error);
  EXPECT_TRUE(sink.broken());
  // Nothing more reaches the callback.
  EXPECT_FALSE(sink.write(bytes).ok());
  EXPECT_FALSE(sink.flush().ok());
  // One call that worked and one that threw; the refused write and flush added none.
  EXPECT_EQ(g_calls.size(), 2u);
  // The variable is global and outlives this test, so it goes back to the value that matches no
  // call.
  g_throw_at = SIZE_MAX;
}

// A sink kind whose own write throws.
class ThrowingSink final : public ByteSink {
 protected:
  // These are the protected hooks behind the public write and flush. The tests call the public
  // pair, which has to record the failure even when a hook exits by an exception.
  Status do_write(std::span<const uint8_t>) override { throw std::bad_alloc(); }
  Status do_flush() override { throw std::bad_alloc(); }
};

TEST(ByteSinkTest, AWriteOrFlushThatThrowsBreaksTheSink) {
  for (bool flush : {false, true}) {
    // A new sink for each round, since the first throw leaves it broken for good.
    ThrowingSink sink;
    const uint8_t byte = 1;
    if (flush) {
      EXPECT_THROW((void)sink.flush(), std::bad_alloc);
    } else {
      EXPECT_THROW((void)sink.write({&byte, 1}), std::bad_alloc);
    }
    EXPECT_TRUE(sink.broken());
    EXPECT_FALSE(sink.write({&byte, 1}).ok()) << "refused, not thrown again";
  }
}

TEST(ByteSinkTest, FailedFlushBreaksTheSink) {
  MemorySink sink;
  const uint8_t byte = 1;
  ASSERT_TRUE(sink.write({&byte, 1}).ok());
  sink.fail_next_flush();
  EXPECT_FALSE(sink.flush().ok());
  EXPECT_TRUE(sink.broken());
  EXPECT_FALSE(sink.flush().ok());
  EXPECT_FALSE(sink.write({&byte, 1}).ok());
  // Even an empty write is refused once the sink is broken.
  EXPECT_FALSE(sink.write({}).ok());
  // The byte written before the failure stays, and the failed flush is not counted.
  EXPECT_EQ(sink.bytes().size(), 1u);
  EXPECT_EQ(sink.flush_count(), 0u);
}

// A torn record (header written, body refused) is never followed by another.
TEST(ByteSinkTest, NothingIsWrittenBehindATornRecord) {
  MemorySink sink;
  BufferPool<uint8_t> pool;
  // Writes 0 and 1 are the record's kind and length, so the body is the one refused and 1 + 4 = 5
  // bytes remain in the sink.
  sink.fail_write(2);
  const std::vector<uint8_t> data = {1, 2, 3, 4};
  const std::vector<int64_t> times = {1};
  ASSERT_FALSE(write_array_record(sink, pool, make_handle(1, 4), data, times).ok());
  ASSERT_EQ(sink.bytes().size(), 5u);
  EXPECT_FALSE(write_array_record(sink, pool, make_handle(1, 4), data, times).ok());
  EXPECT_FALSE(write_end_record(sink).ok());
  EXPECT_EQ(sink.bytes().size(), 5u);
}

class FileSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two random numbers in the folder's name keep test runs at the same time out of each other's
    // files.
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("tamsil-sink-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "out.tamsil").string();
  }
  // Runs after the test body has returned, so sinks local to it have been destroyed before the
  // folder is removed.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Opens the file anew on each call, so it sees what the sink has handed to the system and not
  // what is still in its buffer. A file that cannot be opened also reads as empty.
  std::vector<uint8_t> contents() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(FileSinkTest, BuffersUpTo8192Bytes) {
  auto sink = FileSink::create(path_);
  ASSERT_TRUE(sink.ok());
  // 8000 + 192 = 8192 fills the buffer without sending it; the next byte pushes those 8192 out and
  // stays behind until the flush.
  std::vector<uint8_t> small(8000, 1);
  ASSERT_TRUE((*sink)->write(small).ok());
  EXPECT_TRUE(contents().empty());
  const std::vector<uint8_t> more(192, 2);  // fills the buffer exactly
  ASSERT_TRUE((*sink)->write(more).ok());
  EXPECT_TRUE(contents().empty());
  const uint8_t one = 3;
  ASSERT_TRUE((*sink)->write({&one, 1}).ok());  // does not fit: the buffer goes out
  EXPECT_EQ(contents().size(), 8192u);
  ASSERT_TRUE((*sink)->flush().ok());
  EXPECT_EQ(contents().size(), 8193u);
}

TEST_F(FileSinkTest, LargeWritesGoStraightThroughInOrder) {
  auto sink = FileSink::create(path_);
  ASSERT_TRUE(sink.ok());
  std::vector<uint8_t> expected = {9, 8, 7};
  ASSERT_TRUE((*sink)->write(expected).ok());
  std::vector<uint8_t> big(20000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  // Larger than the buffer, so it goes to the file directly, but the three bytes still buffered
  // must go first. All 20,003 are in the file without a flush.
  ASSERT_TRUE((*sink)->write(big).ok());
  expected.insert(expected.end(), big.begin(), big.end());
  EXPECT_EQ(contents(), expected);
  ASSERT_TRUE((*sink)->write(expected).ok());
  ASSERT_TRUE((*sink)->close().ok());
  expected.insert(expected.end(), expected.begin(), expected.end());
  EXPECT_EQ(contents(), expected);
  EXPECT_FALSE((*sink)->write(expected).ok());
}

TEST_F(FileSinkTest, DestructionFlushesAndCreateTruncates) {
  {
    auto sink = FileSink::create(path_);
    ASSERT_TRUE(sink.ok());
    ASSERT_TRUE((*sink)->write(std::vector<uint8_t>(100, 1)).ok());
  }
  // Leaving the block destroyed the sink, which wrote out the 100 bytes without a flush or close
  // by the test.
  EXPECT_EQ(contents().size(), 100u);
  {
    auto sink = FileSink::create(path_);
    ASSERT_TRUE(sink.ok());
    // Opening alone empties the old file, before anything is written to the new sink.
    EXPECT_TRUE(contents().empty());
    ASSERT_TRUE((*sink)->write(std::vector<uint8_t>(3, 2)).ok());
  }
  EXPECT_EQ(contents(), std::vector<uint8_t>(3, 2));
}

TEST_F(FileSinkTest, OpenFailureIsAnOsError) {
  const auto directory = FileSink::create(dir_.string());
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error().kind(), ErrorKind::Os);
  // The parent folder is not created along the way.
  EXPECT_FALSE(FileSink::create((dir_ / "missing" / "x").string()).ok());
}

// /dev/full accepts the open and refuses every write for want of space.
TEST_F(FileSinkTest, FullDeviceBreaksTheSink) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto sink = FileSink::create("/dev/full");
  ASSERT_TRUE(sink.ok());
  const std::vector<uint8_t> small(10, 1);
  ASSERT_TRUE((*sink)->write(small).ok());  // buffered
  // The ten bytes fit the buffer, so the full device is first noticed here and not at the write.
  const Status flushed = (*sink)->flush();
  ASSERT_FALSE(flushed.ok());
  EXPECT_EQ(flushed.error().kind(), ErrorKind::Os);
  EXPECT_EQ(flushed.error().os_kind(), OsErrorKind::NoSpace);
  EXPECT_FALSE((*sink)->write(small).ok());
  EXPECT_FALSE((*sink)->flush().ok());
  EXPECT_TRUE((*sink)->close().ok());  // nothing more is tried; the file closes
}

}  // namespace
}  // namespace tamsil
