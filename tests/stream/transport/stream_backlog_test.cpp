#include "stream/transport/stream_backlog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "stream/endian.hpp"
#include "stream/replay/single_replay.hpp"
#include "stream/support/recording.hpp"

namespace tamsil {
namespace {

using testing::BuiltRecord;
using testing::Collector;
using testing::RecordingBuilder;
using Cursor = StreamBacklog::Cursor;

// The cases of the cut itself keep no scene state, so that a late client's
// stream is exactly the header, the descriptions and the records kept; the
// scene state has tests of its own.
constexpr uint64_t kNoSceneState = 0;

const TrackHandle kGaze = make_handle(1, 24);
const TrackHandle kLabel = make_handle(2, 16);
const TrackHandle kPupil = make_handle(3, 4);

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

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t start, size_t end) {
  return {bytes.begin() + static_cast<ptrdiff_t>(start),
          bytes.begin() + static_cast<ptrdiff_t>(end)};
}

void append_bytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// What a new client must receive once the first `dropped` records of
// `builder` are gone: the header, the descriptors records among them, then
// the records from `dropped` on (`end` records in all).
std::vector<uint8_t> stream_after_cut(const RecordingBuilder& builder, size_t dropped, size_t end) {
  std::vector<uint8_t> out = slice(builder.bytes(), 0, 16);
  const std::vector<BuiltRecord>& records = builder.records();
  for (size_t i = 0; i < dropped; ++i) {
    if (records[i].kind == RecordKind::Descriptors) {
      append_bytes(out, slice(builder.bytes(), records[i].start, records[i].end));
    }
  }
  for (size_t i = dropped; i < end; ++i) {
    append_bytes(out, slice(builder.bytes(), records[i].start, records[i].end));
  }
  return out;
}

// The items a reader must see in stream_after_cut(builder, dropped, end).
std::vector<testing::SeenItem> items_after_cut(const RecordingBuilder& builder, size_t dropped,
                                               size_t end) {
  std::vector<testing::SeenItem> items;
  const std::vector<BuiltRecord>& records = builder.records();
  for (size_t i = 0; i < end; ++i) {
    if (i >= dropped || records[i].kind == RecordKind::Descriptors) {
      items.insert(items.end(), records[i].items.begin(), records[i].items.end());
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
  if (size < 16) return 0;
  size_t end = 16;
  for (const BuiltRecord& record : builder.records()) {
    if (record.end <= size) end = record.end;
  }
  return end;
}

// Sends `cursor` up to `count` bytes, as a client would be sent them; the
// bytes in order.
std::vector<uint8_t> send(const StreamBacklog& backlog, Cursor& cursor, size_t count) {
  std::vector<uint8_t> out;
  while (out.size() < count) {
    const std::span<const uint8_t> piece = backlog.unsent_piece(cursor);
    if (piece.empty()) break;
    const size_t take = std::min(piece.size(), count - out.size());
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(take));
    StreamBacklog::advance(cursor, take);
  }
  (void)backlog.unsent_piece(cursor);  // steps over a piece sent whole
  return out;
}

TEST(StreamBacklogTest, FollowsTheFramingHoweverTheBytesArrive) {
  const RecordingBuilder builder = session();
  const std::vector<uint8_t>& bytes = builder.bytes();
  for (size_t piece : {size_t{1}, size_t{3}, size_t{5}, size_t{7}, size_t{40}, bytes.size()}) {
    StreamBacklog backlog(UINT64_MAX);
    size_t complete = 0;
    for (size_t offset = 0; offset < bytes.size(); offset += piece) {
      const size_t end = std::min(bytes.size(), offset + piece);
      const bool completed = backlog.append(std::span(bytes).subspan(offset, end - offset));
      const size_t now_complete = complete_end_within(builder, end);
      ASSERT_EQ(completed, now_complete != complete) << "pieces of " << piece << ", to " << end;
      complete = now_complete;
      ASSERT_EQ(backlog.size(), end);
      ASSERT_EQ(backlog.size() - backlog.in_progress(), complete) << "pieces of " << piece;
      ASSERT_EQ(backlog.unsent(Cursor{}), complete);
    }
    EXPECT_EQ(backlog.cut(nullptr), 0u);
    EXPECT_EQ(backlog.stream_for_new_client(), bytes);
    Cursor client;
    EXPECT_EQ(send(backlog, client, SIZE_MAX), bytes) << "pieces of " << piece;
    EXPECT_EQ(backlog.unsent(client), 0u);
  }
}

// A cut to nothing leaves the header, every description and the record in
// progress: a stream that reads as the descriptions alone, which the rest of
// the stream continues.
TEST(StreamBacklogTest, CutKeepsTheHeaderEveryDescriptionAndTheRecordInProgress) {
  const RecordingBuilder builder = session();
  const std::vector<uint8_t>& bytes = builder.bytes();
  const size_t last = builder.records().size() - 1;
  const BuiltRecord& before_last = builder.records()[last - 1];
  const size_t cut = before_last.start + 7;  // inside the last block's fixed header
  StreamBacklog backlog(0, kNoSceneState);
  backlog.append(std::span(bytes).first(cut));
  EXPECT_EQ(backlog.cut(nullptr), last - 1);
  EXPECT_EQ(backlog.cuts(), 1u);
  EXPECT_EQ(backlog.records_kept(), 0u);
  EXPECT_EQ(backlog.descriptions_set_aside(), 2u);
  EXPECT_EQ(backlog.records_dropped(), last - 3);
  EXPECT_EQ(backlog.stream_for_new_client(), stream_after_cut(builder, last - 1, last - 1));
  EXPECT_EQ(backlog.in_progress(), 7u);
  EXPECT_EQ(backlog.size(), stream_after_cut(builder, last - 1, last - 1).size() + 7);

  backlog.append(std::span(bytes).subspan(cut, builder.records()[last].end - cut));
  EXPECT_EQ(backlog.in_progress(), 0u);
  const std::vector<uint8_t> late = backlog.stream_for_new_client();
  EXPECT_EQ(late, stream_after_cut(builder, last - 1, last + 1));
  EXPECT_EQ(replayed(late), items_after_cut(builder, last - 1, last + 1));
}

struct ClientCase {
  const char* what;
  size_t sent;            // bytes the client has been sent
  size_t records_behind;  // whole records among them
};

// A cut drops only records the connected client has been sent whole, and the
// client goes on exactly where it was.
TEST(StreamBacklogTest, CutDropsOnlyWhatTheClientHasBeenSent) {
  const RecordingBuilder builder = session();
  const std::vector<uint8_t>& bytes = builder.bytes();
  const std::vector<BuiltRecord>& records = builder.records();
  const ClientCase cases[] = {
      {"nothing", 0, 0},
      {"half the header", 8, 0},
      {"the header", 16, 0},
      {"inside the first record", records[0].start + 3, 0},
      {"the first record", records[0].end, 1},
      {"inside the third record", records[2].start + 6, 2},
      {"all but the last record", records.back().start, records.size() - 1},
      {"everything", bytes.size(), records.size()},
  };
  for (const ClientCase& c : cases) {
    StreamBacklog backlog(0, kNoSceneState);
    backlog.append(bytes);
    Cursor client;
    ASSERT_EQ(send(backlog, client, c.sent), slice(bytes, 0, c.sent)) << c.what;
    const uint64_t unsent = backlog.unsent(client);
    EXPECT_EQ(unsent, bytes.size() - c.sent) << c.what;
    EXPECT_EQ(backlog.cut(&client), c.records_behind) << c.what;
    EXPECT_EQ(backlog.records_kept(), records.size() - c.records_behind) << c.what;
    EXPECT_EQ(backlog.unsent(client), unsent) << c.what;
    EXPECT_EQ(send(backlog, client, SIZE_MAX), slice(bytes, c.sent, bytes.size())) << c.what;
    // Without the client, a new one gets the header, the descriptions and the
    // records kept.
    EXPECT_EQ(backlog.stream_for_new_client(),
              stream_after_cut(builder, c.records_behind, records.size()))
        << c.what;
  }
}

// Old records go first and only as many as the threshold asks for; nothing
// goes before the header is complete.
TEST(StreamBacklogTest, CutsFromTheFrontDownToTheThreshold) {
  const RecordingBuilder builder = session();
  const std::vector<uint8_t>& bytes = builder.bytes();
  const std::vector<BuiltRecord>& records = builder.records();
  struct ThresholdCase {
    uint64_t threshold;
    size_t dropped;  // records from the front, set aside or dropped
  };
  const ThresholdCase cases[] = {
      {bytes.size(), 0},
      // The first record is a description, set aside: the block behind it goes.
      {bytes.size() - 1, 2},
      {bytes.size() - (records[1].end - records[1].start), 2},
      {bytes.size() - (records[1].end - records[1].start) - 1, 3},
      {0, records.size()},
  };
  for (const ThresholdCase& c : cases) {
    StreamBacklog backlog(c.threshold, kNoSceneState);
    backlog.append(bytes);
    EXPECT_EQ(backlog.cut(nullptr), c.dropped) << c.threshold;
    EXPECT_EQ(backlog.cuts(), c.dropped > 0 ? 1u : 0u) << c.threshold;
    EXPECT_EQ(backlog.size(), stream_after_cut(builder, c.dropped, records.size()).size())
        << c.threshold;
    EXPECT_EQ(backlog.stream_for_new_client(), stream_after_cut(builder, c.dropped, records.size()))
        << c.threshold;
  }
  StreamBacklog early(0, kNoSceneState);
  early.append(std::span(bytes).first(15));
  EXPECT_EQ(early.cut(nullptr), 0u);
  EXPECT_EQ(early.size(), 15u);
  EXPECT_EQ(early.stream_for_new_client(), std::vector<uint8_t>{}) << "no header yet";
  early.append(std::span(bytes).subspan(15, 1));
  EXPECT_EQ(early.cut(nullptr), 0u) << "nothing behind the header to drop";
  EXPECT_EQ(early.size(), 16u);
}

// A cut moves none of the bytes that stay, and drops at most
// kMaxDropsPerCut records, so its cost does not grow with the backlog; the
// backlog still comes back under its threshold over the following cuts.
TEST(StreamBacklogTest, CutCostIsBoundedAndMovesNothingThatStays) {
  RecordingBuilder builder;
  builder.descriptors({testing::description("gaze", "combined", 1, 24, 0, 7)});
  constexpr int64_t kBlocks = 1000;
  for (int64_t i = 0; i < kBlocks; ++i) {
    builder.block({kGaze}, {i}, testing::elements(1, 24, static_cast<uint8_t>(i)));
  }
  const std::vector<uint8_t>& bytes = builder.bytes();
  const std::vector<BuiltRecord>& records = builder.records();
  const uint64_t threshold = bytes.size() / 10;
  StreamBacklog backlog(threshold, kNoSceneState);
  // A client that stalls at the start holds every record.
  Cursor client;
  backlog.append(bytes);
  EXPECT_EQ(backlog.cut(&client), 0u);
  EXPECT_EQ(backlog.size(), bytes.size());
  // Once it has everything, the records behind it go, a bounded number per cut.
  ASSERT_EQ(send(backlog, client, SIZE_MAX), bytes);
  Cursor newest;
  (void)send(backlog, newest, records.back().start);
  const uint8_t* newest_bytes = backlog.unsent_piece(newest).data();
  size_t cuts = 0;
  while (backlog.size() > threshold) {
    ASSERT_LT(cuts, records.size()) << "the cuts make no progress";
    const size_t drops = backlog.cut(&client);
    EXPECT_GT(drops, 0u);
    EXPECT_LE(drops, StreamBacklog::kMaxDropsPerCut);
    if (backlog.size() > threshold) {
      EXPECT_EQ(drops, StreamBacklog::kMaxDropsPerCut);
    }
    EXPECT_EQ(backlog.unsent_piece(newest).data(), newest_bytes) << "a kept record moved";
    ++cuts;
  }
  EXPECT_GT(cuts, 1u);
  EXPECT_EQ(backlog.cut(&client), 0u);
  const size_t dropped = records.size() - backlog.records_kept();
  EXPECT_EQ(backlog.stream_for_new_client(), stream_after_cut(builder, dropped, records.size()));
  EXPECT_EQ(replayed(backlog.stream_for_new_client()),
            items_after_cut(builder, dropped, records.size()));
}

// A cut frees no more bytes than were appended since the previous cut plus a
// few MiB, but at least one record: freeing large buffers costs time too.
TEST(StreamBacklogTest, CutFreesABoundedNumberOfBytes) {
  struct BytesCase {
    size_t record_bytes;
    size_t held;      // records a client held until it caught up
    size_t appended;  // records appended after the cut that found them held
    size_t drops;     // by the cut after that
  };
  constexpr size_t kMiB = 1 << 20;
  static_assert(StreamBacklog::kCatchUpBytesPerCut == 4 * kMiB);
  const BytesCase cases[] = {
      {kMiB, 12, 0, 4},
      {kMiB, 12, 2, 6},
      {6 * kMiB, 4, 0, 1},
  };
  for (const BytesCase& c : cases) {
    std::vector<uint8_t> record(c.record_bytes, 0);
    record[0] = record_kind_to_byte(RecordKind::CompressedBlock);
    store_le(record.data() + 1, static_cast<uint32_t>(record.size() - 5));
    StreamBacklog backlog(0, kNoSceneState);
    backlog.append(std::span(session().bytes()).first(16));
    Cursor client;
    auto catch_up = [&] {
      while (!backlog.unsent_piece(client).empty()) {
        StreamBacklog::advance(client, backlog.unsent_piece(client).size());
      }
    };
    catch_up();
    for (size_t i = 0; i < c.held; ++i) backlog.append(record);
    EXPECT_EQ(backlog.cut(&client), 0u) << "held";
    catch_up();
    for (size_t i = 0; i < c.appended; ++i) backlog.append(record);
    catch_up();
    EXPECT_EQ(backlog.cut(&client), c.drops) << c.record_bytes << " bytes, " << c.appended;
    EXPECT_EQ(backlog.records_kept(), c.held + c.appended - c.drops);
  }
}

// Cuts after every record keep the size bounded and every description, in
// order, however many there are.
TEST(StreamBacklogTest, RepeatedCutsKeepEveryDescriptionInOrder) {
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
  const std::vector<BuiltRecord>& records = builder.records();
  size_t descriptions = 16;
  size_t largest = 0;
  for (const BuiltRecord& record : records) {
    largest = std::max(largest, record.end - record.start);
    if (record.kind == RecordKind::Descriptors) descriptions += record.end - record.start;
  }
  StreamBacklog backlog(512, kNoSceneState);
  size_t offset = 0;
  for (const BuiltRecord& record : records) {
    backlog.append(std::span(bytes).subspan(offset, record.end - offset));
    offset = record.end;
    backlog.cut(nullptr);
    ASSERT_LE(backlog.size(), std::max<size_t>(512, descriptions) + largest);
  }
  EXPECT_GT(backlog.cuts(), 10u);
  const size_t dropped = records.size() - backlog.records_kept();
  EXPECT_GT(dropped, records.size() / 2);
  EXPECT_EQ(backlog.stream_for_new_client(), stream_after_cut(builder, dropped, records.size()));
  EXPECT_EQ(replayed(backlog.stream_for_new_client()),
            items_after_cut(builder, dropped, records.size()));
}

}  // namespace
}  // namespace tamsil
