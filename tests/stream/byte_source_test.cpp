/*
 * Drives the file, memory and receive-buffer sources through the ByteSource operations and checks
 * that they agree on reads, seeks, skips and holds, above all at the end of the data. The memory
 * source serves as the model for the buffered file source. Other cases append to a file or a
 * buffer after the source was made, and expect the source to notice. The last test follows
 * deliveries through a MemoryReceiver, where bytes reach the buffer one receive step at a time.
 */
#include "stream/byte_source.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "stream/io/file_source.hpp"
#include "stream/transport/memory_receiver.hpp"
#include "stream/transport/receive_buffer.hpp"

namespace tamsil {
namespace {

// A directory under the system's temporary path, named with two random numbers so that parallel
// runs do not collide. Tests declare it before the source they open in it: locals are destroyed in
// reverse order, so the file is closed before the directory is removed.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("tamsil-source-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }

  // The stream is closed when this returns, so the bytes are flushed before a caller opens the
  // path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = (path_ / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Without the `i / 256` term the bytes would repeat every 256 positions, and a read that is off by
// 256 would go unnoticed. With it, byte 0 is 0 while byte 256 is 7937 mod 256, which is 1.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 256);
  return bytes;
}

TEST(FileSourceTest, OpenRefusesWhatIsNotARegularFile) {
  TempDir dir;
  const auto directory = FileSource::open(dir.path().string());
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error().kind(), ErrorKind::Os);
  EXPECT_EQ(directory.error().os_kind(), OsErrorKind::IsADirectory);
  const auto absent = FileSource::open((dir.path() / "absent").string());
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().os_kind(), OsErrorKind::NotFound);
}

// The buffered file source must behave exactly like bytes in memory: the same
// results and positions for any mix of small and large reads, seeks inside and
// outside the buffer, and skips, up to and beyond the end.
TEST(FileSourceTest, BehavesLikeMemoryUnderRandomOperations) {
  TempDir dir;
  // The extra 123 bytes keep the length from being a multiple of the buffer size, so the last
  // stretch of the file is shorter than a full buffer.
  const std::vector<uint8_t> bytes = pattern(3 * FileSource::kBufferSize + 123);
  auto file = FileSource::open(dir.write("f", bytes));
  ASSERT_TRUE(file.ok());
  FileSource& a = **file;
  MemorySource b(bytes);
  // A fixed seed repeats the same sequence on each run, so the step number in a failure message
  // can be reproduced.
  std::mt19937 random(7);
  std::vector<uint8_t> out_a, out_b;
  for (int step = 0; step < 4000; ++step) {
    // Values 0 to 4 read, 5 to 7 seek, and 8 and 9 skip.
    const uint32_t choice = random() % 10;
    const uint64_t before = b.position();
    if (choice < 5) {
      // Mostly small reads, some larger than the buffer.
      const size_t size = choice == 0 ? random() % (2 * FileSource::kBufferSize) : random() % 300;
      out_a.assign(size, 0);
      out_b.assign(size, 0);
      const Status ra = a.read_exact(out_a.data(), size);
      const Status rb = b.read_exact(out_b.data(), size);
      ASSERT_EQ(ra.ok(), rb.ok()) << "step " << step;
      if (!rb.ok()) {
        EXPECT_TRUE(ra.error().is_unexpected_eof());
        // After a failed read the position is unspecified: reposition both.
        ASSERT_TRUE(a.seek(before).ok());
        continue;
      }
      EXPECT_EQ(out_a, out_b) << "step " << step;
    } else if (choice < 8) {
      // Seeks near the current position (often inside the buffer) or anywhere.
      const int64_t target =
          choice == 5 ? static_cast<int64_t>(random() % (bytes.size() + 100))
                      : static_cast<int64_t>(before) + static_cast<int64_t>(random() % 600) - 300;
      // A step back from near the start can go below zero: position 100 with a random part of 0
      // gives -200, which would turn into a huge offset in the unsigned cast.
      if (target < 0) continue;
      const Status sa = a.seek(static_cast<uint64_t>(target));
      const Status sb = b.seek(static_cast<uint64_t>(target));
      ASSERT_EQ(sa.ok(), sb.ok()) << "step " << step << " seek " << target;
      if (!sa.ok()) {
        EXPECT_TRUE(sa.error().is_unexpected_eof());
      }
    } else {
      const uint64_t count = random() % 2000;
      const Status sa = a.skip(count);
      const Status sb = b.skip(count);
      ASSERT_EQ(sa.ok(), sb.ok()) << "step " << step << " skip " << count;
      if (!sa.ok()) {
        EXPECT_TRUE(sa.error().is_unexpected_eof());
      }
    }
    // Failed seeks and skips reach this check too, so both sources must agree on the position
    // after those failures as well.
    ASSERT_EQ(a.position(), b.position()) << "step " << step;
  }
}

TEST(FileSourceTest, SkipPastTheEndFailsLikeAShortRead) {
  TempDir dir;
  auto file = FileSource::open(dir.write("f", pattern(100)));
  ASSERT_TRUE(file.ok());
  FileSource& source = **file;
  ASSERT_TRUE(source.skip(100).ok());
  EXPECT_EQ(source.position(), 100u);
  const Status past = source.skip(1);
  ASSERT_FALSE(past.ok());
  EXPECT_TRUE(past.error().is_unexpected_eof());
  EXPECT_EQ(source.position(), 100u);
  // Adding this count to position 100 would wrap around to 99, which looks like a valid offset.
  // The skip has to fail all the same.
  EXPECT_FALSE(source.skip(UINT64_MAX).ok());
  ASSERT_TRUE(source.seek(0).ok());
  // One past the end of the 100 bytes is refused, though the end itself can be reached, as the
  // skip above shows.
  EXPECT_FALSE(source.seek(101).ok());
}

TEST(FileSourceTest, SeesWhatTheFileHoldsAtTheTimeOfTheRead) {
  TempDir dir;
  const std::string path = dir.write("f", pattern(10));
  auto file = FileSource::open(path);
  ASSERT_TRUE(file.ok());
  uint8_t out[20];
  EXPECT_FALSE((*file)->read_exact(out, 20).ok());
  {
    // The inner scope closes the stream, so the ten new bytes are in the file before the next
    // read.
    std::ofstream more(path, std::ios::binary | std::ios::app);
    more << std::string(10, 'x');
  }
  // The failed read left no position to rely on, so the retry starts from a known one.
  ASSERT_TRUE((*file)->seek(0).ok());
  ASSERT_TRUE((*file)->read_exact(out, 20).ok());
  EXPECT_EQ(out[19], 'x');
}

// Whether a source holds the bytes up to an offset, asked of every kind of
// source at several positions: the answer never moves the position.
TEST(ByteSourceTest, HoldsTellsWhetherTheBytesUpToAnOffsetAreThere) {
  TempDir dir;
  const std::vector<uint8_t> bytes = pattern(10000);  // more than a file buffer
  auto file = FileSource::open(dir.write("f", bytes));
  ASSERT_TRUE(file.ok());
  MemorySource memory(bytes);
  ReceiveBuffer buffer;
  buffer.append(bytes);
  ReceiveBufferSource received(buffer);
  // A source that keeps the default, a seek to the end and back.
  class Seeking final : public ByteSource {
   public:
    explicit Seeking(std::span<const uint8_t> bytes) : memory_(bytes) {}
    // The calls are forwarded to a memory source, while `holds` is left to the base class so that
    // its version runs here.
    Status read_exact(uint8_t* out, size_t size) override { return memory_.read_exact(out, size); }
    uint64_t position() const override { return memory_.position(); }
    Status seek(uint64_t position) override { return memory_.seek(position); }

   private:
    MemorySource memory_;
  } seeking(bytes);
  ByteSource* const sources[] = {file->get(), &memory, &received, &seeking};
  for (ByteSource* source : sources) {
    for (uint64_t at : {uint64_t{0}, uint64_t{5}, uint64_t{9000}}) {
      SCOPED_TRACE(::testing::Message() << "at " << at);
      ASSERT_TRUE(source->seek(at).ok());
      uint8_t one = 0;
      // Reading a byte first puts the position at `at` + 1, so the offsets asked about below lie
      // both behind and ahead of it.
      ASSERT_TRUE(source->read_exact(&one, 1).ok());
      const uint64_t position = source->position();
      // The offset is exclusive: 10000 bytes hold everything up to 10000, but not up to 10001.
      for (uint64_t end : {uint64_t{0}, uint64_t{1}, uint64_t{9999}, uint64_t{10000}}) {
        EXPECT_TRUE(source->holds(end).ok()) << end;
      }
      for (uint64_t end : {uint64_t{10001}, uint64_t{1} << 40, UINT64_MAX}) {
        const Status beyond = source->holds(end);
        ASSERT_FALSE(beyond.ok()) << end;
        EXPECT_TRUE(beyond.error().is_unexpected_eof()) << end;
      }
      EXPECT_EQ(source->position(), position);
      // An unchanged `position()` is not proof enough, so the next byte read must also be the one
      // at that position.
      ASSERT_TRUE(source->read_exact(&one, 1).ok());
      EXPECT_EQ(one, bytes[position]) << "reading goes on where it was";
    }
  }
}

// A seek within the largest size seen needs no new look at the file; one
// beyond it looks again, so a file that has grown is seen to have grown.
TEST(FileSourceTest, ASeekBeyondTheSizeSeenAsksTheFileAgain) {
  TempDir dir;
  const std::string path = dir.write("f", pattern(10));
  auto file = FileSource::open(path);
  ASSERT_TRUE(file.ok());
  FileSource& source = **file;
  ASSERT_TRUE(source.seek(10).ok());
  EXPECT_FALSE(source.seek(15).ok());
  {
    std::ofstream more(path, std::ios::binary | std::ios::app);
    more << std::string(10, 'x');
  }
  // The file now has 20 bytes, so the offset refused a moment ago is valid, and five bytes from
  // there end at offset 19.
  ASSERT_TRUE(source.seek(15).ok());
  uint8_t out[5];
  ASSERT_TRUE(source.read_exact(out, 5).ok());
  EXPECT_EQ(out[4], 'x');
  ASSERT_TRUE(source.seek(3).ok());
  ASSERT_TRUE(source.read_exact(out, 5).ok());
  EXPECT_EQ(out[0], pattern(10)[3]);
}

TEST(ReceiveBufferSourceTest, ReadsWhatHasArrivedAndFailsBeyondIt) {
  ReceiveBuffer buffer;
  // Made while the buffer is empty, the source must still see what is appended later.
  ReceiveBufferSource source(buffer);
  uint8_t out[4] = {};
  const Status empty = source.read_exact(out, 1);
  ASSERT_FALSE(empty.ok());
  EXPECT_TRUE(empty.error().is_unexpected_eof());
  // A read of zero bytes succeeds even with nothing there.
  EXPECT_TRUE(source.read_exact(out, 0).ok());

  const std::vector<uint8_t> first = {1, 2, 3};
  buffer.append(first);
  // Three of four bytes are not handed out in part: the read fails and the position stays at 0, so
  // the same read succeeds once more has arrived.
  EXPECT_FALSE(source.read_exact(out, 4).ok());
  EXPECT_EQ(source.position(), 0u);
  EXPECT_FALSE(source.skip(4).ok());
  const std::vector<uint8_t> second = {4, 5};
  buffer.append(second);
  ASSERT_TRUE(source.read_exact(out, 4).ok());
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(source.position(), 4u);
  EXPECT_TRUE(source.skip(1).ok());
  EXPECT_FALSE(source.seek(6).ok());
  // Bytes already read stay in the buffer, so going back works.
  ASSERT_TRUE(source.seek(1).ok());
  ASSERT_TRUE(source.read_exact(out, 1).ok());
  EXPECT_EQ(out[0], 2);
}

TEST(MemoryReceiverTest, EachStepReceivesOneDelivery) {
  MemoryReceiver receiver;
  // The result is the running count of deliveries received, not a number of bytes.
  EXPECT_EQ(*receiver.receive(), 0u) << "nothing ready: no step counted";
  const std::vector<uint8_t> a = {1, 2};
  receiver.deliver(a);
  receiver.deliver({});
  receiver.deliver(a);
  // `deliver` merely queues; the bytes enter the buffer when `receive` takes that delivery.
  EXPECT_EQ(receiver.buffer().size(), 0u);
  EXPECT_EQ(*receiver.receive(), 1u);
  EXPECT_EQ(receiver.buffer().size(), 2u);
  EXPECT_EQ(*receiver.receive(), 2u) << "a step of 0 bytes counts";
  EXPECT_EQ(receiver.buffer().size(), 2u);
  receiver.fail_next_receive();
  const auto failed = receiver.receive();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), ErrorKind::Os);
  // The failed step did not use up the third delivery, so this one gets it and the count goes from
  // 2 to 3.
  EXPECT_EQ(*receiver.receive(), 3u);
  EXPECT_EQ(receiver.buffer().size(), 4u);
  EXPECT_EQ(*receiver.receive(), 3u);
}

}  // namespace
}  // namespace tamsil
