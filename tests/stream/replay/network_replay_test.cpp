// The single replay over a growing receive buffer, fed by a MemoryReceiver.
#include <gtest/gtest.h>

#include <vector>

#include "stream/replay/single_replay.hpp"
#include "stream/support/recording.hpp"
#include "stream/transport/memory_receiver.hpp"

namespace tamsil {
namespace {

using testing::Collector;
using testing::RecordingBuilder;
using testing::SeenItem;

const TrackHandle kGaze = make_handle(1, 24);
const TrackHandle kLabel = make_handle(3, 16);

RecordingBuilder live_recording() {
  RecordingBuilder builder;
  builder
      .descriptors({testing::description("gaze", "combined", 1, 24, 0, 7),
                    testing::description("entity", "label", 3, 16, 42, 7)})
      .block({kGaze, kGaze}, {0, 1}, testing::elements(2, 24, 1))
      .payload(kLabel, 1, 0, {'o', 'k', 0}, false)
      .block({kGaze, kLabel, kGaze}, {2, 2, 3}, testing::elements(1, 24 + 16 + 24, 2))
      .array(kGaze, {4, 5}, testing::elements(2, 24, 3));
  return builder;
}

class NetworkReplayTest : public ::testing::Test {
 protected:
  NetworkReplayTest() {
    auto receiver = std::make_unique<MemoryReceiver>();
    receiver_ = receiver.get();
    replay_ = SingleReplay::from_receiver(std::move(receiver));
  }

  void deliver(std::span<const uint8_t> bytes) { receiver_->deliver(bytes); }

  MemoryReceiver* receiver_;
  std::unique_ptr<SingleReplay> replay_;
};

// Delivered one byte per receive step, every record is handed exactly once,
// when it is complete; only a payload's announcement comes again with every
// pass until its stored bytes have all arrived.
TEST_F(NetworkReplayTest, ByteByByte) {
  const RecordingBuilder builder = live_recording();
  const std::vector<uint8_t>& bytes = builder.bytes();
  Collector collector;
  size_t announcements = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    deliver(std::span(bytes).subspan(i, 1));
    const size_t before = collector.items.size();
    ASSERT_TRUE(replay_->read_incremental(&collector).ok()) << "after byte " << i;
    // Whatever this pass handed belongs to records the bytes so far complete,
    // or is the announcement of the payload whose header has arrived.
    const testing::BuiltRecord& payload = builder.records()[2];
    if (i + 1 >= payload.fixed_end && i + 1 < payload.end) {
      ASSERT_EQ(collector.items.size(), before + 1) << "after byte " << i;
      EXPECT_EQ(collector.items.back(), payload.items[0]);
      collector.items.pop_back();
      ++announcements;
    }
    EXPECT_EQ(replay_->header()->has_value(), i + 1 >= 16);
  }
  EXPECT_EQ(collector.items, builder.all_items());
  const testing::BuiltRecord& payload = builder.records()[2];
  EXPECT_EQ(announcements, payload.end - payload.fixed_end);
  EXPECT_EQ(replay_->inventory().state().offset, builder.records().back().start);
  EXPECT_EQ(replay_->inventory().blocks().size(), 2u);
  EXPECT_EQ(replay_->inventory().payloads().size(), 1u);
  EXPECT_FALSE(replay_->finished()) << "a network replay never finishes";
}

// A damaged record is judged once all of its bytes are there: the report
// comes once, with the pass that completes it, and the records behind it are
// read as they arrive.
TEST_F(NetworkReplayTest, DamagedRecordIsSkippedOnceComplete) {
  const RecordingBuilder builder = live_recording();
  std::vector<uint8_t> bytes = builder.bytes();
  const testing::BuiltRecord& payload = builder.records()[2];
  bytes[payload.start + 5] += 1;  // a raw payload whose length is not its stored one
  Collector collector;
  for (size_t i = 0; i < bytes.size(); ++i) {
    deliver(std::span(bytes).subspan(i, 1));
    ASSERT_TRUE(replay_->read_incremental(&collector).ok()) << "after byte " << i;
    EXPECT_EQ(collector.skipped_reports.size(), i + 1 >= payload.end ? 1u : 0u)
        << "after byte " << i;
  }
  ASSERT_EQ(collector.skipped_reports.size(), 1u);
  EXPECT_EQ(collector.skipped_reports[0].message(),
            "Skipped the damaged record at offset " + std::to_string(payload.start));
  std::vector<SeenItem> expected;
  for (size_t r = 0; r < builder.records().size(); ++r) {
    if (r == 2) continue;
    const auto& items = builder.records()[r].items;
    expected.insert(expected.end(), items.begin(), items.end());
  }
  EXPECT_EQ(collector.items, expected);
  EXPECT_TRUE(replay_->inventory().payloads().empty());
  EXPECT_EQ(replay_->inventory().state().offset, builder.records().back().start);
}

TEST_F(NetworkReplayTest, HeaderInTwoSteps) {
  const RecordingBuilder builder = live_recording();
  const std::span<const uint8_t> bytes = builder.bytes();
  deliver(bytes.first(10));
  Collector collector;
  ASSERT_TRUE(replay_->read_incremental(&collector).ok());
  EXPECT_FALSE(replay_->inventory().stream_word().has_value());
  deliver(bytes.subspan(10));
  ASSERT_TRUE(replay_->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, builder.all_items());
}

TEST_F(NetworkReplayTest, RecordArrivingInPartsIsHandedOnceComplete) {
  const RecordingBuilder builder = live_recording();
  const std::span<const uint8_t> bytes = builder.bytes();
  const testing::BuiltRecord& block = builder.records()[1];
  const size_t middle = (block.fixed_end + block.end) / 2;
  deliver(bytes.first(middle));
  Collector collector;
  ASSERT_TRUE(replay_->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, builder.records()[0].items);
  EXPECT_TRUE(replay_->inventory().blocks().empty());
  deliver(bytes.subspan(middle, block.end - middle));
  ASSERT_TRUE(replay_->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items.size(), 3u);
  EXPECT_EQ(collector.items.back(), block.items[0]);
  EXPECT_EQ(replay_->inventory().blocks().size(), 1u);
}

TEST_F(NetworkReplayTest, NothingNewMeansNoPass) {
  const RecordingBuilder builder = live_recording();
  deliver(std::span(builder.bytes()).first(builder.records()[2].fixed_end));
  Collector collector;
  ASSERT_TRUE(replay_->read_incremental(&collector).ok());
  const size_t handed = collector.items.size();  // includes the payload's announcement
  // No receive step brought anything: the pass does not run, so the payload
  // is not announced again.
  ASSERT_TRUE(replay_->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items.size(), handed);
  // A step of 0 bytes counts as new: the pass runs and announces it again.
  deliver({});
  ASSERT_TRUE(replay_->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items.size(), handed + 1);
}

TEST_F(NetworkReplayTest, ReceiveErrorIsReturnedBeforeAnythingIsRead) {
  const RecordingBuilder builder = live_recording();
  deliver(builder.bytes());
  receiver_->fail_next_receive();
  Collector collector;
  const Status failed = replay_->read_incremental(&collector);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), ErrorKind::Os);
  EXPECT_TRUE(collector.items.empty());
  receiver_->fail_next_receive();
  EXPECT_FALSE(replay_->header().ok());
  ASSERT_TRUE(replay_->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, builder.all_items());
}

// A pass that fails keeps the receive count it had, so the next call runs a
// pass again even when nothing new has arrived.
TEST_F(NetworkReplayTest, FailedPassIsRetriedWithoutNewBytes) {
  const RecordingBuilder builder = live_recording();
  deliver(builder.bytes());
  Collector collector;
  collector.fail_at = 2;
  ASSERT_FALSE(replay_->read_incremental(&collector).ok());
  ASSERT_TRUE(replay_->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, builder.all_items());

  std::vector<uint8_t> bad = {0, 0, 0, 0, 0};
  deliver(bad);
  for (int i = 0; i < 2; ++i) {
    const Status pass = replay_->read_incremental(&collector);
    ASSERT_FALSE(pass.ok());
    EXPECT_EQ(pass.error().message(), "Format wrong");
  }
}

TEST_F(NetworkReplayTest, PassWithoutHandlerThenWithOne) {
  const RecordingBuilder builder = live_recording();
  const std::span<const uint8_t> bytes = builder.bytes();
  const size_t split = builder.records()[2].end;
  deliver(bytes.first(split));
  ASSERT_TRUE(replay_->read_incremental(nullptr).ok());
  EXPECT_EQ(replay_->inventory().payloads().size(), 1u);
  deliver(bytes.subspan(split));
  Collector collector;
  ASSERT_TRUE(replay_->read_incremental(&collector).ok());
  std::vector<SeenItem> later;
  for (size_t i = 3; i < builder.records().size(); ++i) {
    later.insert(later.end(), builder.records()[i].items.begin(), builder.records()[i].items.end());
  }
  EXPECT_EQ(collector.items, later);
  // Queries read from the receive buffer too.
  std::vector<uint8_t> label(3);
  EXPECT_EQ(*replay_->read_payload(kLabel, 1, 0, 0, label), 3u);
  EXPECT_EQ(*replay_->count_in_range(std::vector<TrackHandle>{kGaze}, {0, 5}), 6u);
}

}  // namespace
}  // namespace tamsil
