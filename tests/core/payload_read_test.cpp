// Payload reads into the result arena: the length named by a record is
// checked against the stored payload before anything is allocated.
#include "core/payload_read.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/record_test_util.hpp"
#include "core/support/session.hpp"

namespace tamsil {
namespace {

using testing::Bytes;

// Holds a replay of user 1 with a five-byte label at time 10 and an empty image at time 20, plus
// the handles of both tracks.
class PayloadReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    replay_ = testing::replay_of(testing::record_session([](WorldRecorder& recorder) {
      // The explicit length keeps the closing zero byte, so the stored payload has 5 bytes and not
      // 4.
      const std::string_view label("door\0", 5);
      EXPECT_TRUE(recorder
                      .entity_label({1, 10}, 4,
                                    {reinterpret_cast<const uint8_t*>(label.data()), label.size()})
                      .ok());
      ImageDescriptor empty = testing::zeroed<ImageDescriptor>();
      empty.track = 0;
      EXPECT_TRUE(recorder.image({1, 20}, empty, {}).ok());
    }));
    // The handle lookups below need the session's descriptors, so the read comes first.
    ASSERT_TRUE(replay_->read_incremental(nullptr).ok());
    label_ = handle_of("entity", "label");
    image_ = handle_of("image", "frame");
  }

  // EXPECT_EQ does not stop the test, so a lookup that finds nothing returns an empty handle
  // instead of calling front() on an empty vector.
  TrackHandle handle_of(std::string_view cls, std::string_view prop) {
    std::vector<TrackHandle> found;
    replay_->find_descriptors(cls, prop, std::nullopt, 1, found);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? TrackHandle{} : found.front();
  }

  std::unique_ptr<Replay> replay_;
  ResultArena arena_{4096};
  TrackHandle label_{}, image_{};
};

TEST_F(PayloadReadTest, ReadsAPayloadOfTheNamedLength) {
  const auto bytes = read_payload_bytes(*replay_, arena_, PayloadAt{label_, 10, 0, 0}, 5);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(Bytes(bytes->begin(), bytes->end()), (Bytes{'d', 'o', 'o', 'r', 0}));
  // An empty payload is read too.
  const auto empty = read_payload_bytes(*replay_, arena_, PayloadAt{image_, 20, 0, 0}, 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST_F(PayloadReadTest, RefusesOtherLengthsBeforeAllocating) {
  struct Case {
    TrackHandle handle;
    int64_t time;
    uint64_t size;
    const char* error;
  };
  const char* const kMismatch = "The supplied buffer did not match the payload to obtain.";
  const char* const kMissing = "No payload header found for query.";
  // Lengths 4 and 6 lie on either side of the stored 5, and 1 is just above the empty image. Time
  // 11 has no payload although time 10 does, which shows that the lookup wants the exact time.
  const Case cases[] = {
      {label_, 10, 4, kMismatch},
      {label_, 10, 6, kMismatch},
      {label_, 10, uint64_t{1} << 40, kMismatch},  // would not fit in memory
      {image_, 20, 1, kMismatch},
      {label_, 11, 5, kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Both figures are taken before the read, because a large allocation could open a new chunk
    // and leave the use of the old one out of sight.
    const size_t used = arena_.latest_chunk_used();
    const size_t chunks = arena_.chunk_count();
    const auto bytes =
        read_payload_bytes(*replay_, arena_, PayloadAt{c.handle, c.time, 0, 0}, c.size);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().message(), c.error);
    EXPECT_EQ(arena_.latest_chunk_used(), used);
    EXPECT_EQ(arena_.chunk_count(), chunks);
  }
  // An array's length counts its elements' bytes.
  EXPECT_FALSE(read_payload_array<uint32_t>(*replay_, arena_, PayloadAt{label_, 10, 0, 0}, 5).ok());
}

}  // namespace
}  // namespace tamsil
