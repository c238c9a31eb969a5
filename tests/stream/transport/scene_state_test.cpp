// What a backlog keeps of the records its cuts drop: the latest sample of
// every track with its payloads, handed to a late client as ordinary records.
#include "stream/transport/scene_state.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "stream/endian.hpp"
#include "stream/replay/single_replay.hpp"
#include "stream/support/log_lines.hpp"
#include "stream/support/recording.hpp"
#include "stream/transport/stream_backlog.hpp"

namespace tamsil {
namespace {

using testing::data_item;
using testing::RecordingBuilder;
using testing::SeenItem;

const TrackHandle kGaze = make_handle(1, 24);
const TrackHandle kLabel = make_handle(2, 16);
const TrackHandle kPose = make_handle(3, 24);

std::vector<SeenItem> replayed(const std::vector<uint8_t>& bytes) {
  auto replay = SingleReplay::from_source(std::make_unique<testing::TestSource>(bytes));
  EXPECT_TRUE(replay.ok());
  testing::Collector collector;
  EXPECT_TRUE((*replay)->read_incremental(&collector).ok());
  return collector.items;
}

SeenItem payload_item(TrackHandle handle, int64_t time) {
  SeenItem item;
  item.kind = SeenItem::Payload;
  item.handle = handle;
  item.time = time;
  return item;
}

// The element of sample `i` of testing::elements(count, size_of, seed).
std::vector<uint8_t> element(size_t count, uint16_t size_of, uint8_t seed, size_t i) {
  const std::vector<uint8_t> all = testing::elements(count, size_of, seed);
  return {all.begin() + static_cast<ptrdiff_t>(i * size_of),
          all.begin() + static_cast<ptrdiff_t>((i + 1) * size_of)};
}

// A backlog that cuts everything the client was sent: the records of
// `builder` up to (not including) record `kept_from`.
std::vector<uint8_t> late_stream(const RecordingBuilder& builder, size_t kept_from,
                                 StreamBacklog& backlog) {
  backlog.append(builder.bytes());
  StreamBacklog::Cursor client;
  const size_t sent = builder.records()[kept_from].start;
  size_t done = 0;
  while (done < sent) {
    const std::span<const uint8_t> piece = backlog.unsent_piece(client);
    const size_t count = std::min(piece.size(), sent - done);
    StreamBacklog::advance(client, count);
    done += count;
  }
  (void)backlog.unsent_piece(client);
  while (backlog.cut(&client) > 0) {
  }
  EXPECT_EQ(backlog.records_kept(), builder.records().size() - kept_from);
  return backlog.stream_for_new_client();
}

std::vector<SeenItem> items_of(const RecordingBuilder& builder, size_t first) {
  std::vector<SeenItem> items;
  for (size_t i = first; i < builder.records().size(); ++i) {
    items.insert(items.end(), builder.records()[i].items.begin(), builder.records()[i].items.end());
  }
  return items;
}

// A payload is written at once, its sample with the next block: a cut between
// them keeps the payload for the late client, ahead of the sample that names
// it. The late client receives the descriptions, then per track its state in
// the order the states last changed, then the records kept.
TEST(SceneStateTest, PayloadCutAheadOfItsSampleIsKept) {
  RecordingBuilder builder;
  builder
      .descriptors({testing::description("gaze", "combined", 1, 24, 0, 7),
                    testing::description("entity", "label", 2, 16, 42, 7)})
      .payload(kLabel, 5, 0, {'o', 'k', 0}, false)
      .block({kGaze, kGaze}, {4, 5}, testing::elements(2, 24, 1))
      .block({kLabel, kGaze}, {5, 6}, testing::elements(1, 40, 2))
      .block({kGaze}, {7}, testing::elements(1, 24, 3));
  StreamBacklog backlog(0);
  const std::vector<uint8_t> late = late_stream(builder, 3, backlog);
  std::vector<SeenItem> expected = builder.records()[0].items;
  expected.push_back(payload_item(kLabel, 5));
  expected.push_back(data_item(kGaze, {5}, element(2, 24, 1, 1)));
  const std::vector<SeenItem> kept = items_of(builder, 3);
  expected.insert(expected.end(), kept.begin(), kept.end());
  EXPECT_EQ(replayed(late), expected);
}

// A newer sample replaces a track's state, and the payloads of the samples
// it replaces go with them; payloads of its own time and later stay.
TEST(SceneStateTest, NewerSampleReplacesTheStateAndItsOlderPayloads) {
  RecordingBuilder builder;
  builder
      .descriptors({testing::description("gaze", "combined", 1, 24, 0, 7),
                    testing::description("entity", "label", 2, 16, 42, 7)})
      .payload(kLabel, 1, 0, {'a', 0}, false)
      .array(kLabel, {1}, testing::elements(1, 16, 1))
      .payload(kLabel, 2, 0, {'b', 0}, false)
      .payload(kLabel, 3, 0, {'c', 0}, false)
      .array(kLabel, {2}, testing::elements(1, 16, 2))
      .array(kGaze, {2, 3}, testing::elements(2, 24, 4))
      .array(kLabel, {3}, testing::elements(1, 16, 3));
  StreamBacklog backlog(0);
  const std::vector<uint8_t> late = late_stream(builder, 7, backlog);
  EXPECT_EQ(backlog.scene().tracks(), 2u);
  std::vector<SeenItem> expected = builder.records()[0].items;
  // The label's state: its sample at 2 with its payload, and the payload at
  // 3, which waits for the sample still kept; then the gaze's, changed last.
  expected.push_back(payload_item(kLabel, 2));
  expected.push_back(payload_item(kLabel, 3));
  expected.push_back(data_item(kLabel, {2}, testing::elements(1, 16, 2)));
  expected.push_back(data_item(kGaze, {3}, element(2, 24, 4, 1)));
  const std::vector<SeenItem> kept = items_of(builder, 7);
  expected.insert(expected.end(), kept.begin(), kept.end());
  EXPECT_EQ(replayed(late), expected);
}

// A label track whose samples share times, written as a writer writes them
// (each payload at once, its sample with the next block), with a gaze and a
// pose track beside it; and which payload each label sample owns, by its
// element.
struct EqualTimes {
  RecordingBuilder builder;
  std::map<std::vector<uint8_t>, std::vector<uint8_t>> owned;
};

EqualTimes equal_times_session() {
  struct Step {
    int64_t time;
    size_t length;  // of its payload, distinct per sample; 0: no label sample
    bool block;     // the pending samples go out in a block after it
  };
  // A block may hold other tracks alone while a label waits for the next (a
  // writer cuts a large batch into several blocks).
  constexpr Step kSteps[] = {{5, 1, true},  {5, 2, false}, {5, 0, true}, {5, 3, true},
                             {5, 4, true},  {6, 5, false}, {6, 6, true}, {6, 7, true},
                             {7, 8, true}};
  EqualTimes session;
  session.builder.descriptors({testing::description("gaze", "combined", 1, 24, 0, 7),
                               testing::description("entity", "label", 2, 16, 42, 7),
                               testing::description("object", "pose", 3, 24, 9, 7)});
  std::vector<TrackHandle> keys;
  std::vector<int64_t> times;
  std::vector<uint8_t> data;
  uint8_t seed = 1;
  for (const Step& step : kSteps) {
    if (step.length > 0) {
      const std::vector<uint8_t> payload(step.length, static_cast<uint8_t>('a' + step.length));
      const std::vector<uint8_t> label = testing::elements(1, 16, seed++);
      session.owned.emplace(label, payload);
      session.builder.payload(kLabel, step.time, 0, payload, false);
      keys.push_back(kLabel);
      times.push_back(step.time);
      data.insert(data.end(), label.begin(), label.end());
    }
    if (!step.block) continue;
    const std::vector<uint8_t> gaze = testing::elements(1, 24, seed++);
    if (step.length == 0) {
      session.builder.block({kGaze, kPose}, {step.time, step.time},
                            testing::elements(2, 24, seed++));
      continue;
    }
    keys.push_back(kGaze);
    times.push_back(step.time);
    data.insert(data.end(), gaze.begin(), gaze.end());
    session.builder.block(keys, times, data);
    keys.clear();
    times.clear();
    data.clear();
  }
  session.builder.array(kGaze, {8}, testing::elements(1, 24, seed));
  return session;
}

// Every label sample of `late` reads its own payload, the n-th at one time
// the payload of occurrence n; returns how many it holds.
size_t expect_own_payloads(const std::vector<uint8_t>& late, const EqualTimes& session) {
  auto replay = SingleReplay::from_source(std::make_unique<testing::TestSource>(late));
  EXPECT_TRUE(replay.ok());
  testing::Collector collector;
  EXPECT_TRUE((*replay)->read_incremental(&collector).ok());
  std::map<int64_t, uint32_t> before;  // samples received at each time
  size_t samples = 0;
  for (const SeenItem& item : collector.items) {
    if (item.kind != SeenItem::Data || item.handle != kLabel) continue;
    for (size_t i = 0; i < item.times.size(); ++i) {
      const std::vector<uint8_t> label(item.data.begin() + static_cast<ptrdiff_t>(16 * i),
                                       item.data.begin() + static_cast<ptrdiff_t>(16 * (i + 1)));
      const int64_t time = item.times[i];
      const uint32_t occurrence = before[time]++;
      ++samples;
      const auto owner = session.owned.find(label);
      if (owner == session.owned.end()) {
        ADD_FAILURE() << "a label never written, at " << time;
        continue;
      }
      std::vector<uint8_t> bytes(owner->second.size());
      const Result<uint64_t> read = (*replay)->read_payload(kLabel, time, 0, occurrence, bytes);
      EXPECT_TRUE(read.ok()) << "the sample at " << time << " of occurrence " << occurrence
                             << " names a payload the stream does not hold";
      EXPECT_EQ(bytes, owner->second) << "the sample at " << time << " of occurrence "
                                      << occurrence;
    }
  }
  return samples;
}

// Samples at equal times across every cut, under every bound: each label
// sample a late client receives reads its own payload (the state keeps its
// sample's own payload and those the samples kept need, never an earlier
// sample's at the same time), the newest label stays while the bound allows,
// and a bound that evicts drops a sample with its own payloads only.
TEST(SceneStateTest, EverySampleKeepsItsOwnPayloadAcrossEveryCutAndBound) {
  const EqualTimes session = equal_times_session();
  const size_t records = session.builder.records().size();
  struct Case {
    const char* what;
    uint64_t bound;
    bool keeps_newest;
  };
  const Case cases[] = {{"the default bound", SceneState::kDefaultBound, true},
                        {"a bound that fits two tracks' states", 320, false},
                        {"a bound that fits one track's state", 200, false},
                        {"a bound that fits the waiting payloads only", 100, false}};
  for (const Case& c : cases) {
    bool waited = false;
    for (size_t kept_from = 2; kept_from < records; ++kept_from) {
      SCOPED_TRACE(::testing::Message() << c.what << ", records kept from " << kept_from);
      StreamBacklog backlog(0, c.bound);
      const std::vector<uint8_t> late = late_stream(session.builder, kept_from, backlog);
      EXPECT_LE(backlog.scene().size(), c.bound);
      waited = waited || backlog.scene().waiting() > 0;
      const size_t samples = expect_own_payloads(late, session);
      if (c.keeps_newest) {
        EXPECT_GT(samples, 0u);
      }
    }
    EXPECT_TRUE(waited) << c.what << ": some cut falls between a payload and its sample";
  }
}

// Past its bound the state drops the tracks whose state changed longest ago,
// with one Warn line for the run; records it cannot decode leave nothing.
TEST(SceneStateTest, BoundDropsTheOldestStatesWithOneWarnLine) {
  RecordingBuilder builder;
  std::vector<DescriptorRecord> descriptions;
  for (uint32_t id = 1; id <= 40; ++id) {
    descriptions.push_back(testing::description("track", "t" + std::to_string(id), id, 8));
  }
  builder.descriptors(descriptions);
  for (uint32_t id = 1; id <= 40; ++id) {
    builder.array(make_handle(id, 8), {id}, testing::elements(1, 8, static_cast<uint8_t>(id)));
  }
  testing::LogLines log(LogLevel_Warn);
  SceneState scene(1000);
  for (const testing::BuiltRecord& record : builder.records()) {
    scene.absorb(std::span(builder.bytes()).subspan(record.start, record.end - record.start));
    EXPECT_LE(scene.size(), 1000u);
  }
  EXPECT_GT(scene.evicted(), 0u);
  EXPECT_EQ(scene.tracks() + scene.evicted(), 40u);
  EXPECT_EQ(log.messages_at(LogLevel_Warn).size(), 1u);
  // The newest states stay.
  const std::vector<std::span<const uint8_t>>& pieces = scene.pieces();
  ASSERT_EQ(pieces.size(), scene.tracks());
  EXPECT_EQ(load_le<uint64_t>(pieces.back().data() + 5), handle_to_u64(make_handle(40, 8)));

  std::vector<uint8_t> garbage(100, 7);
  garbage[0] = record_kind_to_byte(RecordKind::CompressedBlock);
  store_le(garbage.data() + 1, uint32_t{95});
  SceneState fresh(1000);
  EXPECT_FALSE(fresh.absorb(garbage));
  garbage[0] = record_kind_to_byte(RecordKind::Array);
  EXPECT_FALSE(fresh.absorb(garbage));
  EXPECT_EQ(fresh.tracks(), 0u);
  EXPECT_TRUE(fresh.pieces().empty());
}

// Payloads whose samples never come wait, but not past the bound: they go
// last, once no sample's state is left to drop, with the same Warn line.
TEST(SceneStateTest, PayloadsWithoutSamplesStayWithinTheBound) {
  RecordingBuilder builder;
  builder.descriptors({testing::description("gaze", "combined", 1, 24, 0, 7),
                       testing::description("entity", "label", 2, 16, 42, 7)});
  builder.array(kGaze, {1}, testing::elements(1, 24, 1));
  for (int64_t t = 2; t < 40; ++t) {
    builder.payload(kLabel, t, 0, std::vector<uint8_t>(100, static_cast<uint8_t>(t)), false);
  }
  testing::LogLines log(LogLevel_Warn);
  SceneState scene(1000);
  for (const testing::BuiltRecord& record : builder.records()) {
    scene.absorb(std::span(builder.bytes()).subspan(record.start, record.end - record.start));
    EXPECT_LE(scene.size(), 1000u);
  }
  EXPECT_EQ(scene.waiting(), scene.size()) << "the gaze's sample went first";
  EXPECT_EQ(scene.evicted(), 1u);
  EXPECT_EQ(log.messages_at(LogLevel_Warn).size(), 1u);
}

}  // namespace
}  // namespace tamsil
