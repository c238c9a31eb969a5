#include "stream/replay/single_replay.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/version.hpp"
#include "stream/endian.hpp"
#include "stream/support/recording.hpp"

namespace tamsil {
namespace {

using testing::Collector;
using testing::RecordingBuilder;
using testing::SeenItem;
using testing::TestSource;

const TrackHandle kGaze = make_handle(1, 24);
const TrackHandle kFrame = make_handle(2, 4);
const TrackHandle kLabel = make_handle(3, 16);

std::unique_ptr<SingleReplay> replay_over(std::vector<uint8_t> bytes,
                                          TestSource** source_out = nullptr) {
  auto source = std::make_unique<TestSource>(std::move(bytes));
  if (source_out != nullptr) *source_out = source.get();
  return SingleReplay::from_source(std::move(source)).value();
}

// A small recording with every kind of record: descriptions, two array
// records of one track, a raw and a compressed payload, a block with three
// runs, an end record, and one more record behind it.
RecordingBuilder small_recording() {
  RecordingBuilder builder;
  builder
      .descriptors({testing::description("gaze", "combined", 1, 24, 0, 7),
                    testing::description("frame", "number", 2, 4, 0, 7),
                    testing::description("entity", "label", 3, 16, 42, 7)})
      .array(kGaze, {0, 1, 2}, testing::elements(3, 24, 1))
      .array(kGaze, {3, 4}, testing::elements(2, 24, 2))
      .payload(kLabel, 2, 0, {'h', 'e', 'y', 0}, false)
      .payload(kLabel, 3, 1, std::vector<uint8_t>(300, 'z'), true)
      .block({kFrame, kFrame, kGaze, kFrame}, {5, 6, 6, 7}, testing::elements(1, 4 * 3 + 24, 3))
      .end()
      .descriptors({testing::description("gaze", "binocular", 4, 48, 0, 8)})
      .array(make_handle(4, 48), {8}, testing::elements(1, 48, 4));
  return builder;
}

// The items of the records that a stream cut after `length` bytes holds
// completely, plus the announcement of a payload whose fixed header made it.
std::vector<SeenItem> items_within(const RecordingBuilder& builder, size_t length) {
  std::vector<SeenItem> items;
  for (const testing::BuiltRecord& record : builder.records()) {
    if (record.end <= length) {
      items.insert(items.end(), record.items.begin(), record.items.end());
    } else {
      if (record.kind == RecordKind::Payload && record.fixed_end <= length) {
        items.insert(items.end(), record.items.begin(), record.items.end());
      }
      break;
    }
  }
  return items;
}

// The read state after the records that a stream cut after `length` holds.
ReadState state_within(const RecordingBuilder& builder, size_t length) {
  ReadState state;
  for (const testing::BuiltRecord& record : builder.records()) {
    if (record.end > length) break;
    if (record.kind != RecordKind::End) state = ReadState{true, record.start};
  }
  return state;
}

TEST(SingleReplayTest, RoundTripOfEveryRecordKind) {
  const RecordingBuilder builder = small_recording();
  auto replay = replay_over(builder.bytes());
  Collector collector;
  ASSERT_TRUE(replay->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, builder.all_items());
  EXPECT_TRUE(replay->finished());

  const Inventory& inventory = replay->inventory();
  ASSERT_NE(inventory.chunks_of(kGaze), nullptr);
  EXPECT_EQ(inventory.chunks_of(kGaze)->size(), 2u);
  EXPECT_EQ(inventory.chunks_of(kFrame), nullptr) << "its samples are only in the block";
  EXPECT_EQ(inventory.blocks().size(), 1u);
  EXPECT_EQ(inventory.payloads().size(), 2u);
  EXPECT_EQ(inventory.descriptors().size(), 4u);
  EXPECT_EQ(inventory.state().offset, builder.records().back().start);
  const TimeSpan span = replay->time_range();
  EXPECT_EQ(span.first, 0);
  EXPECT_EQ(span.last, 8);
  EXPECT_EQ(span.duration, 8);

  // A finished file replay reads nothing more.
  Collector again;
  ASSERT_TRUE(replay->read_incremental(&again).ok());
  EXPECT_TRUE(again.items.empty());

  std::vector<uint8_t> label(4);
  ASSERT_EQ(*replay->read_payload(kLabel, 2, 0, 0, label), 4u);
  EXPECT_EQ(label, (std::vector<uint8_t>{'h', 'e', 'y', 0}));
  std::vector<uint8_t> big(300);
  ASSERT_EQ(*replay->read_payload(kLabel, 3, 1, 0, big), 300u);
  EXPECT_EQ(big, std::vector<uint8_t>(300, 'z'));
}

TEST(SingleReplayTest, PassWithoutHandlerIndexesEverything) {
  const RecordingBuilder builder = small_recording();
  TestSource* source = nullptr;
  auto replay = replay_over(builder.bytes(), &source);
  ASSERT_TRUE(replay->read_incremental(nullptr).ok());
  EXPECT_TRUE(replay->finished());
  EXPECT_EQ(replay->inventory().state().offset, builder.records().back().start);
  EXPECT_EQ(replay->inventory().descriptors().size(), 4u);
  EXPECT_EQ(replay->inventory().blocks().size(), 1u);
  EXPECT_EQ(replay->time_range().last, 8);
}

TEST(SingleReplayTest, FromAFile) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tamsil-replay-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(dir);
  const RecordingBuilder builder = small_recording();
  const std::string path = (dir / "r.tamsil").string();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(builder.bytes().data()),
              static_cast<std::streamsize>(builder.bytes().size()));
  }
  auto replay = SingleReplay::open(path);
  ASSERT_TRUE(replay.ok());
  Collector collector;
  ASSERT_TRUE((*replay)->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, builder.all_items());
  replay->reset();  // Windows keeps a folder with an open file in it

  const auto directory = SingleReplay::open(dir.string());
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error().os_kind(), OsErrorKind::IsADirectory);
  std::filesystem::remove_all(dir);
}

TEST(SingleReplayTest, Header) {
  auto replay = replay_over(small_recording().bytes());
  const auto header = replay->header();
  ASSERT_TRUE(header.ok());
  ASSERT_TRUE(header->has_value());
  EXPECT_EQ((*header)->stream, stream_word());
  EXPECT_EQ((*header)->application, dialect_word());
  EXPECT_EQ(FormatId::version((*header)->application).major, 4);
  // Reading the header first changes nothing for the pass.
  Collector collector;
  ASSERT_TRUE(replay->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, small_recording().all_items());
  EXPECT_TRUE(replay->header()->has_value());
}

TEST(SingleReplayTest, EmptyAndShortStreams) {
  const std::vector<uint8_t> full = testing::stream_header_bytes();
  for (size_t length : {0, 3, 15, 16}) {
    auto replay = replay_over({full.begin(), full.begin() + static_cast<ptrdiff_t>(length)});
    ASSERT_TRUE(replay->read_incremental(nullptr).ok()) << length;
    EXPECT_TRUE(replay->finished());
    EXPECT_EQ(replay->header()->has_value(), length == 16) << length;
    const TimeSpan span = replay->time_range();
    EXPECT_EQ(span.duration, -9'223'372'036'854'775'807);
    EXPECT_EQ(span.first, 9'223'372'036'854'775'807);
    EXPECT_EQ(span.last, 0);
  }
}

TEST(SingleReplayTest, WrongMagicIsNoStream) {
  std::vector<uint8_t> bytes = small_recording().bytes();
  bytes[3] = 'X';
  auto replay = replay_over(bytes);
  for (int i = 0; i < 2; ++i) {
    const Status pass = replay->read_incremental(nullptr);
    ASSERT_FALSE(pass.ok());
    EXPECT_EQ(pass.error().message(), "No stream header found.");
    EXPECT_FALSE(replay->finished());
    const auto header = replay->header();
    ASSERT_FALSE(header.ok());
    EXPECT_EQ(header.error().message(), "No stream header found.");
  }
  // Only the first word's magic is examined.
  std::vector<uint8_t> other_application = small_recording().bytes();
  other_application[8] = 'X';
  other_application[13] = 9;
  auto replay2 = replay_over(other_application);
  EXPECT_TRUE(replay2->read_incremental(nullptr).ok());
  EXPECT_EQ(FormatId::version(*replay2->inventory().application_word()).major, 9);
}

// Every prefix of a recording reads without an error up to its last complete
// record, and indexes nothing of the record it cuts.
TEST(SingleReplayTest, TruncationAtEveryByte) {
  const RecordingBuilder builder = small_recording();
  const std::vector<uint8_t>& bytes = builder.bytes();
  for (size_t length = 0; length <= bytes.size(); ++length) {
    auto replay = replay_over({bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)});
    Collector collector;
    const Status pass = replay->read_incremental(&collector);
    ASSERT_TRUE(pass.ok()) << "cut at " << length << ": " << pass.error().render();
    EXPECT_TRUE(replay->finished());
    ASSERT_EQ(collector.items, items_within(builder, length)) << "cut at " << length;
    const ReadState state = replay->inventory().state();
    const ReadState expected = state_within(builder, length);
    EXPECT_EQ(state.consumed, expected.consumed) << "cut at " << length;
    EXPECT_EQ(state.offset, expected.offset) << "cut at " << length;
    size_t chunks = 0;
    for (const TrackHandle handle : {kGaze, make_handle(4, 48)}) {
      if (const auto* list = replay->inventory().chunks_of(handle)) chunks += list->size();
    }
    size_t complete_arrays = 0;
    for (const testing::BuiltRecord& record : builder.records()) {
      if (record.kind == RecordKind::Array && record.end <= length) ++complete_arrays;
    }
    EXPECT_EQ(chunks, complete_arrays) << "cut at " << length;
  }
}

TEST(SingleReplayTest, EndRecordInTheMiddleIsPassedOver) {
  RecordingBuilder builder;
  builder.end().end().array(kGaze, {1}, testing::elements(1, 24, 0)).end();
  auto replay = replay_over(builder.bytes());
  Collector collector;
  ASSERT_TRUE(replay->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, builder.all_items());
  EXPECT_EQ(replay->inventory().state().offset, builder.records()[2].start);
}

// What a reader makes of a damaged record, with and without a handler:
// - Ends: its frame (kind, lengths) cannot be read, so the readable part
//   ends there: every pass fails with the message at that record.
// - Skipped: its frame is intact but its body does not decode: the record is
//   left out, the handler is told once (the message is the cause), and the
//   records behind it are read.
// - Read: without a handler the damaged arrays are never decompressed, so
//   the record is indexed like any other.
// - Ends as data: its lengths point beyond the stream, which then simply ends.
enum class Fate { Ends, Skipped, Read, EndsAsData };

struct Damage {
  const char* name;
  size_t record;  // index into small_recording().records()
  std::function<void(std::vector<uint8_t>& bytes, size_t body)> apply;
  const char* message;
  Fate with_handler;
  Fate without_handler;
};

void add_u32(std::vector<uint8_t>& bytes, size_t offset, int64_t delta) {
  store_le(bytes.data() + offset,
           static_cast<uint32_t>(load_le<uint32_t>(bytes.data() + offset) + delta));
}

void set_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  store_le(bytes.data() + offset, value);
}

const char* const kCorrupt = "Recording corrupt";
const char* const kTooSmall = "Supplied buffer too small";
constexpr Fate kEnds = Fate::Ends;
constexpr Fate kSkipped = Fate::Skipped;

const Damage kDamages[] = {
    // Record kinds.
    {"kind 0", 1, [](auto& b, size_t body) { b[body - 5] = 0; }, "Format wrong", kEnds, kEnds},
    {"kind 6", 1, [](auto& b, size_t body) { b[body - 5] = 6; }, "Recording type unknown 6", kEnds,
     kEnds},
    {"kind 255", 3, [](auto& b, size_t body) { b[body - 5] = 255; }, "Recording type unknown 255",
     kEnds, kEnds},
    // Record lengths against the bodies' own sums.
    {"array length + 1", 1, [](auto& b, size_t body) { add_u32(b, body - 4, 1); }, kCorrupt, kEnds,
     kEnds},
    {"array length - 1", 1, [](auto& b, size_t body) { add_u32(b, body - 4, -1); }, kCorrupt, kEnds,
     kEnds},
    {"array length below its header", 1, [](auto& b, size_t body) { set_u32(b, body - 4, 20); },
     kCorrupt, kEnds, kEnds},
    {"array times length", 1, [](auto& b, size_t body) { add_u32(b, body + 28, 1); }, kCorrupt,
     kEnds, kEnds},
    {"array data length", 2, [](auto& b, size_t body) { add_u32(b, body + 32, -1); }, kCorrupt,
     kEnds, kEnds},
    {"descriptors compressed length", 0, [](auto& b, size_t body) { add_u32(b, body + 4, 1); },
     kCorrupt, kEnds, kEnds},
    {"payload stored length", 3, [](auto& b, size_t body) { add_u32(b, body + 4, 1); }, kCorrupt,
     kEnds, kEnds},
    {"block keys length", 5, [](auto& b, size_t body) { add_u32(b, body + 24, 2); }, kCorrupt,
     kEnds, kEnds},
    {"end record length", 6, [](auto& b, size_t body) { set_u32(b, body - 4, 3); }, kCorrupt, kEnds,
     kEnds},
    // Bodies that do not decode within an intact frame.
    {"raw payload length", 3, [](auto& b, size_t body) { add_u32(b, body, 1); }, kCorrupt, kSkipped,
     kSkipped},
    {"compressed payload length beyond its stored bytes", 4,
     [](auto& b, size_t body) { set_u32(b, body, 0x40000000); }, kCorrupt, kSkipped, kSkipped},
    {"descriptors count + 1", 0, [](auto& b, size_t body) { add_u32(b, body, 1); }, kCorrupt,
     kSkipped, kSkipped},
    {"descriptors count - 1", 0, [](auto& b, size_t body) { add_u32(b, body, -1); }, kTooSmall,
     kSkipped, kSkipped},
    {"descriptors count above the limit", 0,
     [](auto& b, size_t body) { set_u32(b, body, 0x100001); }, kCorrupt, kSkipped, kSkipped},
    {"array count + 1", 1, [](auto& b, size_t body) { add_u32(b, body + 8, 1); }, kCorrupt,
     kSkipped, Fate::Read},
    {"array count - 1", 1, [](auto& b, size_t body) { add_u32(b, body + 8, -1); }, kTooSmall,
     kSkipped, Fate::Read},
    {"array element size", 1, [](auto& b, size_t body) { b[body] = 25; }, kCorrupt, kSkipped,
     Fate::Read},
    // The first element of the compressed times made a copy from before the
    // start of the output.
    {"array times malformed", 2, [](auto& b, size_t body) { b[body + 36 + 1] = 0xFF; },
     "Malformed compressed data", kSkipped, Fate::Read},
    {"block count + 1", 5, [](auto& b, size_t body) { add_u32(b, body + 16, 1); }, kCorrupt,
     kSkipped, Fate::Read},
    {"block data length - 1", 5, [](auto& b, size_t body) { add_u32(b, body + 20, -1); }, kTooSmall,
     kSkipped, Fate::Read},
    // A stored array above 32 MiB is refused before it is read; its body
    // reaches past the end of the stream.
    {"array times above 32 MiB", 1,
     [](auto& b, size_t body) {
       const uint32_t extra = 0x2000001 - load_le<uint32_t>(b.data() + body + 28);
       add_u32(b, body + 28, extra);
       add_u32(b, body - 4, extra);
     },
     nullptr, Fate::EndsAsData, Fate::EndsAsData},
};

// What the inventory holds, by kind of record.
struct Indexed {
  size_t descriptions = 0, arrays = 0, payloads = 0, blocks = 0;
  bool operator==(const Indexed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Indexed& i) {
  return out << i.descriptions << " descriptions, " << i.arrays << " arrays, " << i.payloads
             << " payloads, " << i.blocks << " blocks";
}

Indexed indexed(const Inventory& inventory) {
  Indexed out{inventory.descriptors().size(), 0, inventory.payloads().size(),
              inventory.blocks().size()};
  for (const TrackHandle& handle : {kGaze, make_handle(4, 48)}) {
    if (const auto* chunks = inventory.chunks_of(handle)) out.arrays += chunks->size();
  }
  return out;
}

// The records of `builder` except the one at `left_out`.
Indexed indexed_except(const RecordingBuilder& builder, size_t left_out) {
  Indexed out;
  for (size_t i = 0; i < builder.records().size(); ++i) {
    if (i == left_out) continue;
    const testing::BuiltRecord& record = builder.records()[i];
    switch (record.kind) {
      case RecordKind::Descriptors:
        out.descriptions += record.items.size();
        break;
      case RecordKind::Array:
        ++out.arrays;
        break;
      case RecordKind::Payload:
        ++out.payloads;
        break;
      case RecordKind::CompressedBlock:
        ++out.blocks;
        break;
      default:
        break;
    }
  }
  return out;
}

// The items of every record of `builder` except the one at `left_out`.
std::vector<SeenItem> items_except(const RecordingBuilder& builder, size_t left_out) {
  std::vector<SeenItem> items;
  for (size_t i = 0; i < builder.records().size(); ++i) {
    if (i == left_out) continue;
    const auto& record = builder.records()[i].items;
    items.insert(items.end(), record.begin(), record.end());
  }
  return items;
}

TEST(SingleReplayTest, DamagedRecords) {
  const RecordingBuilder builder = small_recording();
  for (const Damage& damage : kDamages) {
    const testing::BuiltRecord& target = builder.records()[damage.record];
    std::vector<uint8_t> bytes = builder.bytes();
    damage.apply(bytes, target.start + 5);
    for (bool with_handler : {true, false}) {
      SCOPED_TRACE(std::string(damage.name) + (with_handler ? " with a handler" : " without"));
      const Fate fate = with_handler ? damage.with_handler : damage.without_handler;
      auto replay = replay_over(bytes);
      Collector collector;
      ItemHandler* handler = with_handler ? &collector : nullptr;
      const Status pass = replay->read_incremental(handler);
      if (fate == Fate::Read || fate == Fate::EndsAsData) {
        EXPECT_TRUE(pass.ok()) << pass.error().render();
        EXPECT_TRUE(replay->finished());
        EXPECT_TRUE(collector.skipped_reports.empty());
        if (fate == Fate::EndsAsData) {
          EXPECT_EQ(replay->inventory().state().offset, builder.records()[damage.record - 1].start);
        }
        continue;
      }
      if (fate == Fate::Skipped) {
        ASSERT_TRUE(pass.ok()) << pass.error().render();
        EXPECT_TRUE(replay->finished());
        // Everything but the damaged record is read and indexed.
        EXPECT_EQ(indexed(replay->inventory()), indexed_except(builder, damage.record));
        EXPECT_EQ(replay->inventory().state().offset, builder.records().back().start);
        if (with_handler) {
          EXPECT_EQ(collector.items, items_except(builder, damage.record));
          // Reported once, with its offset and what was wrong.
          ASSERT_EQ(collector.skipped_reports.size(), 1u);
          const Error& report = collector.skipped_reports[0];
          EXPECT_EQ(report.message(),
                    "Skipped the damaged record at offset " + std::to_string(target.start));
          ASSERT_GE(report.cause_count(), 1u);
          if (damage.message != nullptr) {
            EXPECT_EQ(report.cause(0).message, damage.message);
          }
          EXPECT_FALSE(report.has_io_context());
        }
        EXPECT_TRUE(replay->read_incremental(handler).ok());
        EXPECT_EQ(collector.skipped_reports.size(), with_handler ? 1u : 0u);
        continue;
      }
      ASSERT_FALSE(pass.ok());
      EXPECT_EQ(pass.error().message(), damage.message);
      EXPECT_FALSE(pass.error().has_io_context());
      EXPECT_FALSE(replay->finished());
      // Nothing of the damaged record is indexed: the state names the one before.
      const ReadState state = replay->inventory().state();
      EXPECT_EQ(state.consumed, damage.record > 0);
      if (damage.record > 0) {
        EXPECT_EQ(state.offset, builder.records()[damage.record - 1].start);
      }
      if (with_handler) {
        EXPECT_EQ(collector.items, items_within(builder, target.start));
      }
      // The next pass meets the same record again, and hands nothing twice.
      const Status again = replay->read_incremental(handler);
      ASSERT_FALSE(again.ok());
      EXPECT_EQ(again.error().message(), damage.message);
      if (with_handler) {
        EXPECT_EQ(collector.items, items_within(builder, target.start));
      }
      EXPECT_TRUE(collector.skipped_reports.empty());
    }
  }
}

// A block whose data is shorter than its runs need is skipped when it is read
// with a handler, before any of its runs is handed on.
TEST(SingleReplayTest, BlockWithTooLittleData) {
  RecordingBuilder builder;
  // Keys of 12 and 4 bytes (28 bytes of runs) over 8 bytes of data.
  const TrackHandle a = make_handle(1, 12);
  const TrackHandle b = make_handle(2, 4);
  MemorySink sink;
  BufferPool<uint8_t> pool;
  ASSERT_TRUE(write_compressed_block(sink, pool, std::vector<TrackHandle>{a, a, b},
                                     std::vector<int64_t>{1, 2, 3}, std::vector<uint8_t>(8, 1))
                  .ok());
  std::vector<uint8_t> bytes = builder.bytes();
  bytes.insert(bytes.end(), sink.bytes().begin(), sink.bytes().end());
  auto replay = replay_over(bytes);
  Collector collector;
  ASSERT_TRUE(replay->read_incremental(&collector).ok());
  EXPECT_TRUE(collector.items.empty()) << "no run of it is handed on";
  ASSERT_EQ(collector.skipped_reports.size(), 1u);
  EXPECT_EQ(collector.skipped_reports[0].cause(0).message, "Recording corrupt");
  EXPECT_TRUE(replay->inventory().blocks().empty());
  auto indexed = replay_over(bytes);
  EXPECT_TRUE(indexed->read_incremental(nullptr).ok());
  EXPECT_EQ(indexed->inventory().blocks().size(), 1u);
}

TEST(SingleReplayTest, OsErrorIsReportedNotTakenForTheEnd) {
  const RecordingBuilder builder = small_recording();
  TestSource* source = nullptr;
  auto replay = replay_over(builder.bytes(), &source);
  const testing::BuiltRecord& payload = builder.records()[3];
  source->fail_from = payload.start + 10;
  Collector collector;
  const Status pass = replay->read_incremental(&collector);
  ASSERT_FALSE(pass.ok());
  EXPECT_TRUE(pass.error().has_io_context());
  EXPECT_FALSE(pass.error().is_unexpected_eof());
  EXPECT_FALSE(replay->finished());
  EXPECT_EQ(replay->inventory().state().offset, builder.records()[2].start);
  // Once the source reads again, the pass goes on behind the last record.
  source->fail_from = UINT64_MAX;
  ASSERT_TRUE(replay->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, builder.all_items());
  EXPECT_TRUE(replay->finished());
}

TEST(SingleReplayTest, HandlerErrorsAreReturnedEvenWhenTheySayEndOfData) {
  const RecordingBuilder builder = small_recording();
  auto replay = replay_over(builder.bytes());
  Collector collector;
  collector.fail_at = 3;
  collector.failure = Error::io(Error::unexpected_eof());
  const Status pass = replay->read_incremental(&collector);
  ASSERT_FALSE(pass.ok());
  EXPECT_TRUE(pass.error().is_unexpected_eof());
  EXPECT_FALSE(replay->finished());
  ASSERT_TRUE(replay->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, builder.all_items());
}

// After a handler error, the next pass reads the record again and hands on
// only what the handler has not accepted: every item reaches it exactly once.
TEST(SingleReplayTest, HandlerErrorResumesWithTheFirstItemNotAccepted) {
  const RecordingBuilder builder = small_recording();
  const std::vector<SeenItem> all = builder.all_items();
  // Item 1: the second description; 3: the first array; 6: the second
  // payload; 8: the block's second run; 9: its third.
  for (size_t fail_at : {size_t{0}, size_t{1}, size_t{3}, size_t{6}, size_t{8}, size_t{9}}) {
    SCOPED_TRACE("handler fails on item " + std::to_string(fail_at));
    auto replay = replay_over(builder.bytes());
    Collector collector;
    collector.fail_at = fail_at;
    const Status pass = replay->read_incremental(&collector);
    ASSERT_FALSE(pass.ok());
    EXPECT_EQ(pass.error().message(), "handler refuses");
    ASSERT_EQ(collector.items.size(), fail_at);
    ASSERT_TRUE(replay->read_incremental(&collector).ok());
    EXPECT_EQ(collector.items, all);
    EXPECT_EQ(replay->inventory().descriptors().size(), 4u) << "each description indexed once";
  }
}

TEST(SingleReplayTest, ARecordReadWithoutHandlerAfterAFailureIsIndexedOnce) {
  const RecordingBuilder builder = small_recording();
  auto replay = replay_over(builder.bytes());
  Collector collector;
  collector.fail_at = 1;
  ASSERT_FALSE(replay->read_incremental(&collector).ok());
  ASSERT_TRUE(replay->read_incremental(nullptr).ok());
  EXPECT_EQ(replay->inventory().descriptors().size(), 4u);
  EXPECT_EQ(collector.items.size(), 1u);
}

}  // namespace
}  // namespace tamsil
