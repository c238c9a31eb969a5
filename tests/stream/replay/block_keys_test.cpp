// A reading pass over blocks: a block whose stored keys equal the last
// block's takes the last block's keys and runs without decompressing them,
// and its items are what every block's are; a handler that takes a block's
// runs in one call resumes, after refusing one, with that run.
#include "stream/replay/block_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/replay/single_replay.hpp"
#include "stream/support/recording.hpp"

namespace tamsil {
namespace {

using testing::Collector;
using testing::RecordingBuilder;
using testing::SeenItem;
using testing::TestSource;

const TrackHandle kA = make_handle(1, 4);
const TrackHandle kB = make_handle(2, 8);

using Keys = std::vector<TrackHandle>;

std::unique_ptr<SingleReplay> replay_over(const RecordingBuilder& builder) {
  return SingleReplay::from_source(std::make_unique<TestSource>(builder.bytes())).value();
}

size_t data_length(const Keys& keys) {
  size_t length = 0;
  for (const TrackHandle& key : keys) length += key.size_of;
  return length;
}

// One block per entry of `blocks`, block b at time b, with bytes that
// differ from block to block.
RecordingBuilder blocks_of(const std::vector<Keys>& blocks) {
  RecordingBuilder builder;
  builder.descriptors(
      {testing::description("t", "a", 1, 4), testing::description("t", "b", 2, 8)});
  for (size_t b = 0; b < blocks.size(); ++b) {
    const std::vector<int64_t> times(blocks[b].size(), static_cast<int64_t>(b));
    builder.block(blocks[b], times,
                  testing::elements(1, static_cast<uint16_t>(data_length(blocks[b])),
                                    static_cast<uint8_t>(b)));
  }
  return builder;
}

TEST(BlockKeysTest, KeysEqualToTheLastBlocksAreNotDecompressedAgain) {
  const Keys one = {kA, kA, kB};
  const Keys other = {kB, kA};
  struct Case {
    const char* name;
    std::vector<Keys> blocks;
    uint64_t decompressed;
  };
  const Case cases[] = {
      {"the same keys throughout", {one, one, one, one}, 1},
      {"keys that change and come back", {one, one, other, one, one}, 3},
      {"every block its own", {one, other, one, other}, 4},
      {"more samples of the same tracks", {one, {kA, kA, kA, kB}, one}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordingBuilder builder = blocks_of(c.blocks);
    auto replay = replay_over(builder);
    Collector collector;
    ASSERT_TRUE(replay->read_incremental(&collector).ok());
    EXPECT_EQ(collector.items, builder.all_items());
    EXPECT_EQ(replay->block_keys().decoded(), c.decompressed);
    // The blocks' layouts, which the queries use, are every block's own.
    std::vector<TrackHandle> a = {kA};
    uint32_t samples_of_a = 0;
    for (const Keys& keys : c.blocks) {
      for (const TrackHandle& key : keys) samples_of_a += key == kA ? 1 : 0;
    }
    EXPECT_EQ(*replay->count_in_range(a, {0, static_cast<int64_t>(c.blocks.size())}),
              samples_of_a);
  }
}

// Takes a block's runs in one call, as a reader's caches do, and refuses
// the run whose index among all data items is `fail_at`.
class RunsCollector final : public ItemHandler {
 public:
  Status handle(const ReplayItem& item) override {
    items.push_back(testing::seen(item));
    return ok_status();
  }
  Status handle_runs(const BlockRunsItem& block, size_t& next_run) override {
    ++calls;
    return for_each_run(block, next_run, [&](const DataItem& run) -> Status {
      if (runs_seen_++ == fail_at) return Error::message("handler refuses");
      items.push_back(testing::seen(run));
      return ok_status();
    });
  }

  std::vector<SeenItem> items;
  size_t fail_at = SIZE_MAX;
  size_t calls = 0;

 private:
  size_t runs_seen_ = 0;
};

TEST(BlockKeysTest, RunsTakenInOneCallResumeAtTheRunRefused) {
  const RecordingBuilder builder = blocks_of({{kA, kB, kA}, {kA, kB, kA}, {kB}});
  const std::vector<SeenItem> all = builder.all_items();
  for (size_t fail_at : {size_t{0}, size_t{1}, size_t{2}, size_t{4}, size_t{6}}) {
    SCOPED_TRACE("refuses run " + std::to_string(fail_at));
    auto replay = replay_over(builder);
    RunsCollector collector;
    collector.fail_at = fail_at;
    const Status pass = replay->read_incremental(&collector);
    ASSERT_FALSE(pass.ok());
    EXPECT_EQ(pass.error().message(), "handler refuses");
    ASSERT_EQ(collector.items.size(), 2 + fail_at) << "the descriptions, then the runs taken";
    ASSERT_TRUE(replay->read_incremental(&collector).ok());
    EXPECT_EQ(collector.items, all) << "every item once, in order";
  }
  auto replay = replay_over(builder);
  RunsCollector collector;
  ASSERT_TRUE(replay->read_incremental(&collector).ok());
  EXPECT_EQ(collector.calls, 3u) << "one call per block";
}

}  // namespace
}  // namespace tamsil
