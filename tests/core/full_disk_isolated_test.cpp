// A recording file on a disk that fills up: the writer reports the failure,
// no record follows the torn one, and everything reported as written reads
// back. The disk is a small tmpfs of the test process's own; where the test
// may not mount one (another user, another operating system) it is skipped.
// An executable of its own, since it leaves the process in a mount namespace
// of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "core/reader_core.hpp"
#include "core/record_test_util.hpp"
#include "core/support/faults.hpp"
#include "core/support/sink_log.hpp"
#include "core/support/small_file_system.hpp"
#include "core/world_recorder.hpp"
#include "stream/io/file_sink.hpp"
#include "stream/replay/single_replay.hpp"

namespace tamsil {
namespace {

constexpr uint64_t kUser = 1;
constexpr size_t kDiskBytes = 64 * 1024;
// Each step stores an image this large, so that the disk fills within a few
// dozen steps.
constexpr size_t kImageBytes = 3000;
constexpr int kSteps = 60;

std::vector<uint8_t> image_bytes(int step) {
  std::vector<uint8_t> bytes(kImageBytes);
  uint32_t x = 2463534242u + static_cast<uint32_t>(step);  // incompressible enough
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return bytes;
}

// One step: a gaze sample and an image at time `step`, then a flush.
Status record_step(WorldRecorder& recorder, int step) {
  CombinedGaze gaze = testing::zeroed<CombinedGaze>();
  gaze.gaze.origin.x = static_cast<float>(step);
  TAMSIL_TRY(recorder.record(UserAtTime{kUser, step}, gaze));
  ImageDescriptor image = testing::zeroed<ImageDescriptor>();
  image.dimensions = {static_cast<uint32_t>(kImageBytes), 1};
  const std::vector<uint8_t> bytes = image_bytes(step);
  TAMSIL_TRY(recorder.image(UserAtTime{kUser, step}, image, bytes));
  return recorder.flush();
}

bool is_no_space(const Error& error) {
  for (const ErrorLink& link : error.chain()) {
    if (link.os_kind == OsErrorKind::NoSpace) return true;
  }
  return false;
}

TEST(FullDisk, TheWriterReportsItAndEverythingReportedWrittenReadsBack) {
  testing::SmallFileSystem disk(kDiskBytes);
  if (!disk.available()) GTEST_SKIP() << "no small file system for this test: " << disk.why_not();

  // What the session writes when nothing fails.
  testing::SinkLog reference;
  {
    auto recorder = WorldRecorder::create(testing::logged_sink(reference), storage_profile());
    ASSERT_TRUE(recorder.ok());
    for (int step = 0; step < kSteps; ++step) ASSERT_TRUE(record_step(**recorder, step).ok());
    ASSERT_TRUE((*recorder)->close().ok());
  }
  ASSERT_GT(reference.bytes.size(), kDiskBytes) << "the session must not fit the disk";

  const std::string path = disk.path("full.tamsil");
  int synced = 0;  // steps whose flush succeeded
  bool reported = false;
  {
    auto sink = FileSink::create(path);
    ASSERT_TRUE(sink.ok()) << sink.error().render();
    auto recorder = WorldRecorder::create(std::move(sink).value(), storage_profile());
    ASSERT_TRUE(recorder.ok());
    for (int step = 0; step < kSteps; ++step) {
      const Status status = record_step(**recorder, step);
      if (!status.ok()) {
        EXPECT_TRUE(is_no_space(status.error())) << status.error().render();
        reported = true;
        break;
      }
      synced = step + 1;
    }
    EXPECT_FALSE((*recorder)->close().ok()) << "closing a writer whose disk is full";
  }
  EXPECT_TRUE(reported) << "the writer never reported the full disk";
  EXPECT_GT(synced, 0);
  std::cout << synced << " of " << kSteps << " steps reached the disk\n";

  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  in.close();
  std::cout << stored.size() << " of " << reference.bytes.size() << " bytes stored\n";
  ASSERT_LE(stored.size(), reference.bytes.size());
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), reference.bytes.begin()))
      << "the file holds what the writer wrote, in order, and nothing behind a torn record";

  auto replay = SingleReplay::open(path);
  ASSERT_TRUE(replay.ok()) << replay.error().render();
  ReaderCore core(std::move(replay).value());
  EXPECT_TRUE(core.read_incremental().ok());
  ResultArena arena(1 << 20);
  const ArenaVector<int64_t> times = core.track_times(arena, kUser, TrackedData_GazeCombined);
  ASSERT_GE(times.size(), static_cast<size_t>(synced));
  for (int step = 0; step < synced; ++step) EXPECT_EQ(times[static_cast<size_t>(step)], step);
  // The image of every step that was reported written reads back whole.
  for (int step = 0; step < synced; ++step) {
    arena.reset();
    const auto images = core.image(arena, kUser, TimeRange{step, step}, 0, {});
    ASSERT_EQ(images.size(), 1u) << "step " << step;
    const std::vector<uint8_t> expected = image_bytes(step);
    EXPECT_TRUE(
        std::equal(images[0].data.begin(), images[0].data.end(), expected.begin(), expected.end()))
        << "step " << step;
  }
}

}  // namespace
}  // namespace tamsil
