// The mirror of a received stream: batches, failed writes written again
// without a hole, and what is reported.
#include "stream/transport/stream_mirror.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "stream/support/log_lines.hpp"
#include "stream/support/loopback.hpp"

namespace tamsil {
namespace {

using testing::SharedMirror;

std::vector<uint8_t> stream_of(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

struct FailureCase {
  const char* what;
  std::set<size_t> failures;  // write calls that fail
  size_t partial;             // bytes a failing write lets through
  std::set<size_t> reported;  // follow() calls that return the failure
};

// The stream grows by 10000 bytes (more than a batch) before each of six
// follow() calls, so each call writes once: what the failures before left
// out, and the new bytes. Only the first failure of a run is reported; the
// output never gets a hole, and close() leaves it equal to the stream.
TEST(StreamMirrorTest, FailedWritesAreWrittenAgainAndReportedOncePerRun) {
  const FailureCase cases[] = {
      {"no failure", {}, 0, {}},
      {"one failure", {1}, 0, {1}},
      {"one failure that let bytes through", {1}, 3000, {1}},
      {"a run of three", {1, 2, 3}, 5000, {1}},
      {"two runs", {0, 3, 4}, 9999, {0, 3}},
      {"the last write", {5}, 1, {5}},
  };
  constexpr size_t kSteps = 6;
  const std::vector<uint8_t> stream = stream_of(kSteps * 10000);
  for (const FailureCase& c : cases) {
    testing::LogLines log(LogLevel_Info);
    auto state = std::make_shared<SharedMirror::State>();
    state->failures = c.failures;
    state->partial = c.partial;
    StreamMirror mirror(std::make_unique<SharedMirror>(state), "127.0.0.1:1");
    for (size_t step = 0; step < kSteps; ++step) {
      const std::span<const uint8_t> received = std::span(stream).first((step + 1) * 10000);
      Status followed = mirror.follow(received);
      EXPECT_EQ(!followed.ok(), c.reported.count(step) > 0) << c.what << ", step " << step;
      if (!followed.ok()) {
        EXPECT_EQ(followed.error().message(), "I/O error") << c.what;
        EXPECT_EQ(followed.error().cause(0).os_kind, OsErrorKind::NoSpace) << c.what;
      }
      EXPECT_EQ(state->writes, step + 1) << c.what;
      EXPECT_EQ(mirror.failing(), c.failures.count(step) > 0) << c.what << ", step " << step;
      if (mirror.failing()) {
        EXPECT_LT(mirror.written(), received.size()) << c.what;
      } else {
        EXPECT_EQ(mirror.written(), received.size()) << c.what;
      }
      // What the output holds is always the stream's beginning.
      ASSERT_LE(state->file.size(), received.size()) << c.what;
      EXPECT_TRUE(std::equal(state->file.begin(), state->file.end(), stream.begin())) << c.what;
    }
    EXPECT_TRUE(mirror.close(stream).ok()) << c.what;
    EXPECT_TRUE(state->closed);
    EXPECT_EQ(state->file, stream) << c.what;
    EXPECT_EQ(state->holes, 0u) << c.what;
    const std::vector<std::string> warnings = log.messages_at(LogLevel_Warn);
    EXPECT_EQ(warnings.size(), c.reported.size()) << c.what;
  }
}

// Small steps gather until a batch of 8192 bytes waits; close() writes the
// rest. While writes fail, every follow() tries again, even without new bytes.
TEST(StreamMirrorTest, SmallStepsGatherIntoBatchesAndFailuresAreRetriedAtEveryStep) {
  const std::vector<uint8_t> stream = stream_of(20000);
  auto state = std::make_shared<SharedMirror::State>();
  StreamMirror mirror(std::make_unique<SharedMirror>(state), "127.0.0.1:1");
  size_t size = 0;
  while (size + 100 <= 8200) {
    size += 100;
    EXPECT_TRUE(mirror.follow(std::span(stream).first(size)).ok());
    EXPECT_EQ(state->writes, size >= StreamMirror::kBatch ? 1u : 0u) << size;
  }
  EXPECT_EQ(mirror.written(), size);
  state->failures = {1, 2};
  EXPECT_FALSE(mirror.follow(std::span(stream).first(20000)).ok());
  EXPECT_TRUE(mirror.follow(std::span(stream).first(20000)).ok()) << "reported once";
  EXPECT_EQ(state->writes, 3u);
  EXPECT_TRUE(mirror.failing());
  EXPECT_TRUE(mirror.follow(std::span(stream).first(20000)).ok());
  EXPECT_EQ(state->writes, 4u);
  EXPECT_FALSE(mirror.failing());
  EXPECT_TRUE(mirror.follow(std::span(stream).first(20000)).ok());
  EXPECT_EQ(state->writes, 4u) << "nothing waits";
  EXPECT_TRUE(mirror.close(std::span(stream).first(20000)).ok());
  EXPECT_EQ(state->writes, 4u);
  EXPECT_EQ(state->file, stream);
}

// A mirror whose last write fails at close lacks only the stream's tail, and
// close() reports it.
TEST(StreamMirrorTest, FailedCloseIsReportedAndLeavesABeginning) {
  const std::vector<uint8_t> stream = stream_of(30000);
  auto state = std::make_shared<SharedMirror::State>();
  state->failures = {1};
  state->partial = 1234;
  StreamMirror mirror(std::make_unique<SharedMirror>(state), "127.0.0.1:1");
  EXPECT_TRUE(mirror.follow(std::span(stream).first(10000)).ok());
  Status closed = mirror.close(stream);
  EXPECT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().os_kind(), OsErrorKind::NoSpace);
  EXPECT_TRUE(state->closed);
  EXPECT_EQ(state->file, std::vector<uint8_t>(stream.begin(), stream.begin() + 10000 + 1234));
}

// Over a real file: a write that failed part way is written again at the
// same offset, so the file holds the stream exactly.
TEST(StreamMirrorTest, FileOutputWritesAgainAtTheOffsetItIsGiven) {
  std::random_device random;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("tamsil-mirror-" + std::to_string(random()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "mirror.tamsil").string();
  const std::vector<uint8_t> stream = stream_of(5000);
  {
    auto output = FileMirrorOutput::create(path);
    ASSERT_TRUE(output.ok());
    ASSERT_TRUE((*output)->write_at(0, std::span(stream).first(3000)).ok());
    // As after a write that let 1000 of its bytes through: the same bytes go
    // again from where the confirmed ones end.
    ASSERT_TRUE((*output)->write_at(2000, std::span(stream).subspan(2000, 1000)).ok());
    ASSERT_TRUE((*output)->write_at(3000, std::span(stream).subspan(3000)).ok());
    ASSERT_TRUE((*output)->close().ok());
    EXPECT_FALSE((*output)->write_at(5000, std::span(stream).first(1)).ok()) << "closed";
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(file, stream);
  in.close();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tamsil
