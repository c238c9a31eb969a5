/*
 * Checks a backlog of stream bytes against recordings built in memory, where the start and end of
 * each record are known. Bytes go in through append, complete_end reports how far whole records
 * reach, and trim cuts the backlog down to what a later reader still needs. The helpers derive the
 * expected bytes, items and offsets from the builder's records, so the tests hold no hand-counted
 * record sizes. Where the bytes alone would not prove enough, a trimmed backlog is also replayed
 * as a recording of its own.
 */
#include "stream/stream_backlog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "stream/single_replay.hpp"
#include "stream/support/recording.hpp"

namespace tamsil {
namespace {

using testing::BuiltRecord;
using testing::Collector;
using testing::RecordingBuilder;

// The second argument is the element size in bytes, which has to match both the track's
// description and the data lengths passed to the builder.
const TrackHandle kGaze = make_handle(1, 24);
const TrackHandle kLabel = make_handle(2, 16);
const TrackHandle kPupil = make_handle(3, 4);

// Descriptions appear at the start and again in the middle, so a trim has to gather them from
// separate places. The last block mixes two tracks: its 28 data bytes are 24 for kGaze and 4 for
// kPupil, and a reader hands them out as two items.
RecordingBuilder session() {
  RecordingBuilder builder;
  builder
      .descriptors({testing::description("gaze", "combined", 1, 24, 0, 7),
                    testing::description("entity", "label", 2, 16, 42, 7)})
      .block({kGaze, kGaze}, {0, 1}, testing::elements(2, 24, 1))
      .payload(kLabel, 1, 0, {'o', 'k', 0}, false)
      .descriptors({testing::description("gaze", "pupil_size_abs", 3, 4, 0, 7)})
      .array(kPupil, {2, 3}, testing::elements(2, 4, 2))
      .block({kGaze, kPupil}, {4, 4}, testing::elements(1, 28, 3))
      .end();
  return builder;
}

// Takes the half-open range from start up to but not including end, matching how BuiltRecord
// stores its offsets.
std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t start, size_t end) {
  return {bytes.begin() + static_cast<ptrdiff_t>(start),
          bytes.begin() + static_cast<ptrdiff_t>(end)};
}

// The header and the descriptors records of `builder`, in order.
std::vector<uint8_t> header_and_descriptions(const RecordingBuilder& builder) {
  // The stream header takes the first 16 bytes and is not among the builder's records, so it is
  // copied separately.
  std::vector<uint8_t> out = slice(builder.bytes(), 0, 16);
  for (const BuiltRecord& record : builder.records()) {
    if (record.kind != RecordKind::Descriptors) continue;
    const std::vector<uint8_t> bytes = slice(builder.bytes(), record.start, record.end);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// The items a replay should yield once a trim has dropped all other complete records.
std::vector<testing::SeenItem> descriptor_items(const RecordingBuilder& builder) {
  std::vector<testing::SeenItem> items;
  for (const BuiltRecord& record : builder.records()) {
    if (record.kind == RecordKind::Descriptors) {
      items.insert(items.end(), record.items.begin(), record.items.end());
    }
  }
  return items;
}

// The items a file replay hands for `bytes`.
std::vector<testing::SeenItem> replayed(const std::vector<uint8_t>& bytes) {
  auto replay = SingleReplay::from_source(std::make_unique<testing::TestSource>(bytes));
  EXPECT_TRUE(replay.ok());
  Collector collector;
  EXPECT_TRUE((*replay)->read_incremental(&collector).ok());
  return collector.items;
}

// The end of the last record that lies wholly within the first `size` bytes.
size_t complete_end_within(const RecordingBuilder& builder, size_t size) {
  // A partly received header counts as nothing complete; with exactly 16 bytes the answer becomes
  // 16, even before a record follows.
  if (size < 16) return 0;
  size_t end = 16;
  for (const BuiltRecord& record : builder.records()) {
    if (record.end <= size) end = record.end;
  }
  return end;
}

TEST(StreamBacklogTest, FollowsTheFramingHoweverTheBytesArrive) {
  const RecordingBuilder builder = session();
  const std::vector<uint8_t>& bytes = builder.bytes();
  // The small pieces split the 5-byte record headers as well as the bodies, while the last size
  // delivers the whole stream in one append.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{5}, size_t{7}, size_t{40}, bytes.size()}) {
    StreamBacklog backlog(UINT64_MAX);
    for (size_t offset = 0; offset < bytes.size(); offset += piece) {
      const size_t end = std::min(bytes.size(), offset + piece);
      backlog.append(std::span(bytes).subspan(offset, end - offset));
      ASSERT_EQ(backlog.complete_end(), complete_end_within(builder, end))
          << "pieces of " << piece << ", after " << end << " bytes";
    }
    // With the threshold at UINT64_MAX this trim must leave the bytes untouched; nullopt stands
    // for no client, and the returned offset is then 0.
    EXPECT_EQ(backlog.trim(std::nullopt), 0u);
    EXPECT_EQ(std::vector<uint8_t>(backlog.bytes().begin(), backlog.bytes().end()), bytes);
  }
}

// A trim leaves the header, every description and the record in progress: a
// stream that reads as the descriptions alone.
TEST(StreamBacklogTest, TrimKeepsTheHeaderEveryDescriptionAndTheRecordInProgress) {
  const RecordingBuilder builder = session();
  const std::vector<uint8_t>& bytes = builder.bytes();
  const BuiltRecord& last = builder.records().back();
  const BuiltRecord& before_last = builder.records()[builder.records().size() - 2];
  // Five bytes of record header plus two of the body, so the record's length is already known but
  // its body is incomplete.
  const size_t cut = before_last.start + 7;  // inside the last block's fixed header
  StreamBacklog backlog(0);
  backlog.append(std::span(bytes).first(cut));
  ASSERT_EQ(backlog.complete_end(), before_last.start);
  EXPECT_EQ(backlog.trim(std::nullopt), 0u);
  EXPECT_EQ(backlog.trims(), 1u);
  std::vector<uint8_t> expected = header_and_descriptions(builder);
  const size_t kept = expected.size();
  const std::vector<uint8_t> partial = slice(bytes, before_last.start, cut);
  expected.insert(expected.end(), partial.begin(), partial.end());
  EXPECT_EQ(std::vector<uint8_t>(backlog.bytes().begin(), backlog.bytes().end()), expected);
  // The complete end moves with the trim: it now lies right after the kept descriptions, where the
  // partial record begins.
  EXPECT_EQ(backlog.complete_end(), kept);

  // The rest of the stream continues the trimmed one.
  backlog.append(std::span(bytes).subspan(cut, last.end - cut));
  EXPECT_EQ(backlog.complete_end(), backlog.size());
  std::vector<testing::SeenItem> items = descriptor_items(builder);
  items.insert(items.end(), before_last.items.begin(), before_last.items.end());
  // The end record yields no item, so the expected list is the descriptions followed by the last
  // block's two items.
  EXPECT_EQ(replayed({backlog.bytes().begin(), backlog.bytes().end()}), items);
}

struct ClientCase {
  ptrdiff_t sent_from_complete_end;  // where the client's sent bytes end
  bool trims;
};

// The complete end is last.start here, with three bytes of an unfinished record behind it. A
// client one byte short of it (-1) blocks the trim; from 0 on, the trim may happen even if the
// client lacks some of those three bytes.
TEST(StreamBacklogTest, TrimWaitsUntilTheClientHasEveryCompleteRecord) {
  const RecordingBuilder builder = session();
  const std::vector<uint8_t>& bytes = builder.bytes();
  const BuiltRecord& last = builder.records().back();
  const size_t size = last.start + 3;  // three bytes of the end record's header
  const size_t kept = header_and_descriptions(builder).size();
  const ClientCase cases[] = {{-1, false}, {0, true}, {2, true}, {3, true}};
  for (const ClientCase& c : cases) {
    StreamBacklog backlog(0);
    backlog.append(std::span(bytes).first(size));
    const size_t sent =
        static_cast<size_t>(static_cast<ptrdiff_t>(last.start) + c.sent_from_complete_end);
    // Takes the client's sent offset and returns the same position in the backlog as it is
    // afterwards. For the case 2, last.start + 2 becomes kept + 2, so sending resumes at the third
    // byte of the partial record.
    const size_t after = backlog.trim(sent);
    if (c.trims) {
      EXPECT_EQ(backlog.size(), kept + 3) << c.sent_from_complete_end;
      // The client has exactly the same bytes in the trimmed backlog.
      EXPECT_EQ(after, kept + static_cast<size_t>(c.sent_from_complete_end));
    } else {
      EXPECT_EQ(backlog.size(), size) << c.sent_from_complete_end;
      EXPECT_EQ(after, sent);
      EXPECT_EQ(backlog.trims(), 0u);
    }
  }
}

// The size must exceed the threshold: a backlog exactly as large as the threshold stays whole, and
// one byte more triggers the trim.
TEST(StreamBacklogTest, TrimsOnlyAboveTheThresholdAndAfterTheHeader) {
  const RecordingBuilder builder = session();
  const std::vector<uint8_t>& bytes = builder.bytes();
  for (const auto& [threshold, trims] :
       {std::pair{bytes.size(), false}, std::pair{bytes.size() - 1, true}}) {
    StreamBacklog backlog(threshold);
    backlog.append(bytes);
    backlog.trim(std::nullopt);
    EXPECT_EQ(backlog.trims(), trims ? 1u : 0u) << threshold;
  }
  // Threshold 0 would permit a trim at once, so what holds it back here is first the incomplete
  // header, then the lack of any record after it.
  StreamBacklog early(0);
  early.append(std::span(bytes).first(15));
  early.trim(std::nullopt);
  EXPECT_EQ(early.size(), 15u);
  early.append(std::span(bytes).subspan(15, 1));
  early.trim(std::nullopt);
  EXPECT_EQ(early.size(), 16u) << "nothing behind the header to drop";
}

// Trims after every record keep the size bounded and the descriptions whole,
// however many there are.
TEST(StreamBacklogTest, RepeatedTrimsKeepEveryDescriptionInOrder) {
  RecordingBuilder builder;
  uint32_t next_id = 1;
  for (int round = 0; round < 20; ++round) {
    const TrackHandle handle = make_handle(next_id, 8);
    builder.descriptors({testing::description("track", "t" + std::to_string(next_id), next_id, 8)});
    ++next_id;
    for (int64_t i = 0; i < 10; ++i) {
      builder.block({handle, handle}, {2 * i, 2 * i + 1},
                    testing::elements(2, 8, static_cast<uint8_t>(i)));
    }
  }
  const std::vector<uint8_t>& bytes = builder.bytes();
  const size_t kept = header_and_descriptions(builder).size();
  size_t largest = 0;
  for (const BuiltRecord& record : builder.records()) {
    largest = std::max(largest, record.end - record.start);
  }
  StreamBacklog backlog(512);
  size_t offset = 0;
  for (const BuiltRecord& record : builder.records()) {
    // The offset starts at 0, not at the first record's start, so the first append also carries
    // the stream header.
    backlog.append(std::span(bytes).subspan(offset, record.end - offset));
    offset = record.end;
    backlog.trim(std::nullopt);
    // The descriptions cannot be dropped and may outgrow 512 bytes, hence the larger of the two,
    // with room for one record on top.
    ASSERT_LE(backlog.size(), std::max<size_t>(512, kept) + largest);
  }
  EXPECT_GT(backlog.trims(), 10u);
  // The last record is a block, so equality needs the final trim to take place: the backlog must
  // be above 512 bytes by then. Keep this in mind when changing the rounds or the threshold.
  EXPECT_EQ(std::vector<uint8_t>(backlog.bytes().begin(), backlog.bytes().end()),
            header_and_descriptions(builder));
  EXPECT_EQ(replayed({backlog.bytes().begin(), backlog.bytes().end()}), descriptor_items(builder));
}

}  // namespace
}  // namespace tamsil
