// Fault injection, end to end: a writer whose sink fails at each one of its
// writes, and a reader over copies of a recording damaged at each one of its
// bytes, with the heap memory the reader takes for them metered. An
// executable of its own, since the meter replaces operator new.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/channel_queries.hpp"
#include "core/reader_core.hpp"
#include "core/record_test_util.hpp"
#include "core/support/faults.hpp"
#include "core/support/heap_meter.hpp"
#include "core/view_core.hpp"
#include "core/world_recorder.hpp"
#include "stream/format/array_record.hpp"
#include "stream/format/compressed_block.hpp"
#include "stream/format/descriptors_record.hpp"
#include "stream/format/payload_record.hpp"
#include "stream/replay/single_replay.hpp"
#include "stream/support/recording.hpp"

TAMSIL_DEFINE_HEAP_METER()

namespace tamsil {
namespace {

using testing::ByteDamage;
using testing::Collector;
using testing::FaultLog;
using testing::FaultPlan;
using testing::SeenItem;
using testing::zeroed;

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

CombinedGaze gaze(float x) {
  CombinedGaze g = zeroed<CombinedGaze>();
  g.gaze.origin.x = x;
  return g;
}

VideoFrameDescriptor video(FrameType type, uint32_t id, int64_t time) {
  VideoFrameDescriptor f = zeroed<VideoFrameDescriptor>();
  f.track = VideoTrack_RenderedGame;
  f.format = VideoFormat_CommonVideoH264v1;
  f.dimensions = {64, 32};
  f.common_meta.frame_type = type;
  f.common_meta.frame_id = id;
  f.common_meta.rendered_time = time;
  return f;
}

// ---------------------------------------------------------------------------
// The session: a few steps of a recording application. A sync step is one
// after whose success everything stored before it has reached the sink.

constexpr uint64_t kUser = 1;
constexpr TimeRange kEverything{INT64_MIN, INT64_MAX};

struct Step {
  const char* name;
  std::function<Status(WorldRecorder&)> run;
  bool syncs;
};

std::vector<Step> session_steps(bool realtime) {
  const Vector3f32 vertices[2] = {{1, 2, 3}, {4, 5, 6}};
  const int32_t indices[3] = {0, 1, 1};
  return {
      {"gaze and frame at 1",
       [](WorldRecorder& r) -> Status {
         TAMSIL_TRY(r.record(UserAtTime{kUser, 1}, gaze(1)));
         return r.record(UserAtTime{kUser, 1}, FrameNumber{11});
       },
       false},
      {"label at 2",
       [](WorldRecorder& r) -> Status {
         return r.entity_label(UserAtTime{kUser, 2}, 4, bytes_of(std::string_view("door\0", 5)));
       },
       false},
      {"flush", [](WorldRecorder& r) { return r.flush(); }, true},
      {"gaze, mesh and image at 3",
       [vertices, indices](WorldRecorder& r) -> Status {
         TAMSIL_TRY(r.record(UserAtTime{kUser, 3}, gaze(3)));
         TAMSIL_TRY(r.mesh_data(UserAtTime{kUser, 3}, 9, vertices, indices));
         ImageDescriptor image = zeroed<ImageDescriptor>();
         image.dimensions = {2, 1};
         return r.image(UserAtTime{kUser, 3}, image, bytes_of("px"));
       },
       false},
      {"handle io", [](WorldRecorder& r) { return r.handle_io(); }, realtime},
      {"gaze and video at 4",
       [](WorldRecorder& r) -> Status {
         TAMSIL_TRY(r.record(UserAtTime{kUser, 4}, gaze(4)));
         TAMSIL_TRY(r.video_frame(kUser, video(FrameType_Init, 0, 4), bytes_of("init")));
         return r.video_frame(kUser, video(FrameType_KeyFrame, 1, 5), bytes_of("key"));
       },
       false},
      {"close", [](WorldRecorder& r) { return r.close(); }, true},
  };
}

// What a reader must find of the session, each fact with the step that
// stores it.
struct Fact {
  const char* name;
  size_t stored_by;
  std::function<bool(ReaderCore&, ResultArena&)> holds;
};

bool has_time(const ArenaVector<int64_t>& times, int64_t time) {
  return std::find(times.begin(), times.end(), time) != times.end();
}

std::vector<Fact> session_facts() {
  constexpr TimeRange kAll{INT64_MIN, INT64_MAX};
  auto gaze_at = [](int64_t t) {
    return [t](ReaderCore& core, ResultArena& arena) {
      return has_time(core.track_times(arena, kUser, TrackedData_GazeCombined), t);
    };
  };
  return {
      {"gaze at 1", 0, gaze_at(1)},
      {"frame at 1", 0,
       [](ReaderCore& core, ResultArena& arena) {
         return has_time(core.track_times(arena, kUser, TrackedData_FrameNumber), 1);
       }},
      {"label", 1,
       [](ReaderCore& core, ResultArena& arena) {
         const auto labels = core.latest_entity_labels(arena, kUser, kAll, {});
         return labels.size() == 1 && labels[0].label.size() == 5 &&
                std::memcmp(labels[0].label.data(), "door", 5) == 0;
       }},
      {"gaze at 3", 3, gaze_at(3)},
      {"mesh", 3,
       [](ReaderCore& core, ResultArena& arena) {
         const auto meshes = core.latest_meshes(arena, kUser, kAll, {});
         return meshes.size() == 1 && meshes[0].vertices.size() == 2 &&
                meshes[0].indices.size() == 3 && meshes[0].vertices[1].z == 6.0f;
       }},
      {"image", 3,
       [](ReaderCore& core, ResultArena& arena) {
         const auto images = core.image(arena, kUser, kAll, 0, {});
         return images.size() == 1 && images[0].data.size() == 2 && images[0].data[1] == 'x';
       }},
      {"gaze at 4", 5, gaze_at(4)},
      {"key frame", 5,
       [](ReaderCore& core, ResultArena& arena) {
         const auto frame =
             core.video_frame_single_only(arena, UserAtTime{kUser, 5}, VideoTrack_RenderedGame);
         return frame.ok() && frame->has_value() && (*frame)->data.size() == 3;
       }},
  };
}

std::unique_ptr<ReaderCore> reader_over(std::vector<uint8_t> bytes) {
  auto replay = SingleReplay::from_source(std::make_unique<testing::TestSource>(std::move(bytes)));
  EXPECT_TRUE(replay.ok());
  return std::make_unique<ReaderCore>(std::move(replay).value());
}

// The items a single replay hands for `bytes`, and whether its pass failed.
std::vector<SeenItem> items_of(std::vector<uint8_t> bytes, bool* failed = nullptr) {
  auto replay = SingleReplay::from_source(std::make_unique<testing::TestSource>(std::move(bytes)));
  EXPECT_TRUE(replay.ok());
  Collector collector;
  const Status pass = (*replay)->read_incremental(&collector);
  if (failed != nullptr) *failed = !pass.ok();
  return collector.items;
}

std::vector<uint8_t> head(const std::vector<uint8_t>& bytes, size_t length) {
  return {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)};
}

// The items a replay must hand for the first `length` bytes of `bytes`: those
// of the records they hold whole, and the announcement of a payload whose
// fixed header they hold.
std::vector<SeenItem> items_of_cut(const std::vector<uint8_t>& bytes,
                                   const std::vector<testing::Frame>& frames, size_t length) {
  std::vector<SeenItem> items = items_of(head(bytes, testing::complete_prefix(frames, length)));
  for (const testing::Frame& frame : frames) {
    if (frame.kind == 3 && frame.end > length && frame.start + 5 + 26 <= length) {
      items.push_back(items_of(head(bytes, frame.end)).back());
    }
  }
  return items;
}

struct SessionRun {
  std::vector<uint8_t> bytes;
  bool created = false;
  size_t writes_creating = 0;  // the writes made by the time the recorder was made
  std::vector<bool> step_ok;
  std::vector<size_t> writes_after;  // the writes made by the end of each step

  // Whether the call that made write `n` reported a failure.
  bool reported_write(size_t n) const {
    if (n < writes_creating) return !created;
    for (size_t i = 0; i < step_ok.size(); ++i) {
      if (n < writes_after[i]) return !step_ok[i];
    }
    return false;
  }
};

// Runs the session into a sink that follows `plan`; a throwing sink counts
// as a failed step.
SessionRun run_session(bool realtime, FaultPlan plan, FaultLog& log) {
  SessionRun run;
  const std::vector<Step> steps = session_steps(realtime);
  std::unique_ptr<WorldRecorder> recorder;
  try {
    Result<std::unique_ptr<WorldRecorder>> made = WorldRecorder::create(
        testing::faulty_sink(plan, log), realtime ? WriterProfile::realtime() : storage_profile());
    if (made.ok()) recorder = std::move(made).value();
  } catch (const testing::SinkThrew&) {
  }
  run.created = recorder != nullptr;
  run.writes_creating = log.write_sizes.size();
  for (const Step& step : steps) {
    bool ok = false;
    if (recorder != nullptr) {
      try {
        ok = step.run(*recorder).ok();
      } catch (const testing::SinkThrew&) {
      }
    }
    run.step_ok.push_back(ok);
    run.writes_after.push_back(log.write_sizes.size());
  }
  recorder.reset();
  run.bytes = log.bytes;
  return run;
}

// ---------------------------------------------------------------------------
// A sink that fails at every one of the writes of the session, in turn.

class SinkFaults : public ::testing::TestWithParam<bool> {};

TEST_P(SinkFaults, EveryWriteThatFailsIsReportedAndEverythingReportedReadsBack) {
  const bool realtime = GetParam();
  const std::vector<Step> steps = session_steps(realtime);
  const std::vector<Fact> facts = session_facts();

  // The session without faults, and the size of each of its writes.
  FaultLog full_log;
  const SessionRun full = run_session(realtime, FaultPlan{}, full_log);
  ASSERT_TRUE(full.created);
  for (size_t i = 0; i < steps.size(); ++i) ASSERT_TRUE(full.step_ok[i]) << steps[i].name;
  const std::vector<size_t>& write_sizes = full_log.write_sizes;
  {
    auto core = reader_over(full.bytes);
    ASSERT_TRUE(core->read_incremental().ok());
    ResultArena arena(4096);
    for (const Fact& fact : facts) EXPECT_TRUE(fact.holds(*core, arena)) << fact.name;
  }
  const std::vector<testing::Frame> frames = testing::frames_of(full.bytes);

  std::cout << "the session makes " << write_sizes.size() << " writes (" << full.bytes.size()
            << " bytes); each fails in turn, returned and thrown, whole and in part\n";
  for (size_t n = 0; n < write_sizes.size(); ++n) {
    for (FaultPlan::Mode mode : {FaultPlan::Mode::Fail, FaultPlan::Mode::Throw}) {
      for (size_t partial : {size_t{0}, write_sizes[n] / 2}) {
        SCOPED_TRACE(::testing::Message()
                     << "write " << n << (mode == FaultPlan::Mode::Throw ? " throws" : " fails")
                     << ", " << partial << " of its " << write_sizes[n] << " bytes through");
        FaultLog log;
        const SessionRun run = run_session(realtime, FaultPlan{n, mode, partial}, log);
        ASSERT_TRUE(log.failed);
        // Nothing reaches the sink after the failed write.
        EXPECT_EQ(log.write_sizes.size(), n + 1);
        size_t before = 0;
        for (size_t i = 0; i < n; ++i) before += write_sizes[i];
        ASSERT_EQ(run.bytes.size(), before + partial);
        EXPECT_EQ(run.bytes, head(full.bytes, run.bytes.size())) << "no record after a torn one";

        // The call that made the failed write reports it, and so does close.
        EXPECT_TRUE(run.reported_write(n));
        if (run.created) {
          EXPECT_FALSE(run.step_ok.back()) << "close after a failed write";
        }
        // Every step after the first failure that writes fails too: the
        // last step that succeeded and syncs bounds what was reported.
        size_t synced = 0;  // steps before this index were reported written
        bool failed_yet = !run.created;
        for (size_t i = 0; i < steps.size() && !failed_yet; ++i) {
          if (!run.step_ok[i]) {
            failed_yet = true;
          } else if (steps[i].syncs) {
            synced = i + 1;
          }
        }

        // The reader finds every record the bytes hold whole, and nothing
        // of the torn one.
        EXPECT_EQ(items_of(run.bytes), items_of_cut(full.bytes, frames, run.bytes.size()));
        auto core = reader_over(run.bytes);
        EXPECT_TRUE(core->read_incremental().ok());
        ResultArena arena(4096);
        for (const Fact& fact : facts) {
          if (fact.stored_by < synced) {
            EXPECT_TRUE(fact.holds(*core, arena)) << fact.name;
          }
        }
        const auto gaze_times = core->track_times(arena, kUser, TrackedData_GazeCombined);
        for (int64_t t : gaze_times) EXPECT_TRUE(t == 1 || t == 3 || t == 4) << t;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, SinkFaults, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Realtime" : "Storage"; });

// ---------------------------------------------------------------------------
// A recording damaged at every one of its bytes.

std::vector<uint8_t> session_bytes() {
  FaultLog log;
  const SessionRun run = run_session(false, FaultPlan{}, log);
  EXPECT_TRUE(run.created);
  return run.bytes;
}

// Asks the reader everything it can answer, as a caller would.
void ask_everything(ReaderCore& core, ResultArena& arena, ResultArena& view_arena) {
  constexpr TimeRange kAll{INT64_MIN, INT64_MAX};
  for (uint64_t user : std::vector<uint64_t>(core.users().begin(), core.users().end())) {
    arena.reset();
    (void)core.tracked_data(arena, user);
    for (uint32_t kind = 0; kind <= 20; ++kind) {
      arena.reset();
      (void)core.track_times(arena, user, kind);
    }
    arena.reset();
    (void)core.latest_entity_labels(arena, user, kAll, {});
    arena.reset();
    (void)core.latest_meshes(arena, user, kAll, {});
    for (uint8_t track : {0, 1}) {
      arena.reset();
      (void)core.image(arena, user, kAll, track, {});
    }
    for (int64_t t : {int64_t{0}, int64_t{4}, int64_t{5}, INT64_MAX}) {
      arena.reset();
      (void)core.video_frames_meta(UserAtTime{user, t}, VideoTrack_RenderedGame);
      (void)core.video_frames(arena, UserAtTime{user, t}, VideoTrack_RenderedGame);
      (void)core.video_frame_single_only(arena, UserAtTime{user, t}, VideoTrack_RenderedGame);
    }
    arena.reset();
    (void)core.video_frame_init_packet(arena, user, VideoTrack_RenderedGame);
    (void)query_latest_per_track(core.cache<CombinedGaze>(), arena, kAll, user);
    ViewCore view(user);
    view_arena.reset();
    view.scrub_to(view_arena, core, INT64_MAX, {});
  }
  for (const TrackHandle& handle : core.recording().descriptor_handles()) {
    arena.reset();
    const Result<uint64_t> count = core.generic_count(handle, kAll);
    if (!count.ok() || handle.size_of == 0) continue;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(*count, 4096));
    std::vector<int64_t> times(n);
    std::vector<uint8_t> data(n * handle.size_of);
    (void)core.generic_data(arena, handle, kAll, times, data);
  }
}

// The first chunk of the result arenas the tests hand to the reader core (a
// reader's own is 8 MiB and a view's 16 MiB; smaller ones keep the bound
// below tight).
constexpr size_t kArenaChunk = 64 << 10;

// The most heap memory a reader may take over a recording of `size` bytes:
// the first chunks of a query's and a view's arenas, and what the
// recording's bytes can decode to (a compressed byte expands at most 64 / 3
// times) several times over for the copies on the way, besides a fixed
// allowance for the reader's own structures.
size_t memory_bound(size_t size) { return 2 * kArenaChunk + 128 * size + (1 << 20); }

TEST(SourceFaults, EveryDamageLeavesTheRestReadableWithinTheMemoryBound) {
  const std::vector<uint8_t> bytes = session_bytes();
  const std::vector<testing::Frame> frames = testing::frames_of(bytes);
  const std::vector<SeenItem> all = items_of(bytes);
  std::vector<ByteDamage> damages;
  for (size_t at = 0; at < bytes.size(); ++at) {
    damages.push_back({ByteDamage::Kind::Flip, at, 0xFF});
    damages.push_back({ByteDamage::Kind::Flip, at, 0x80});
    damages.push_back({ByteDamage::Kind::Drop, at, 0});
    damages.push_back({ByteDamage::Kind::Truncate, at, 0});
  }
  size_t most = 0;
  for (const ByteDamage& damage : damages) {
    SCOPED_TRACE(damage.describe());
    const std::vector<uint8_t> copy = testing::damaged(bytes, damage);
    const size_t at = damage.offset;
    const testing::Frame* hit = nullptr;
    for (const testing::Frame& frame : frames) {
      if (frame.holds(at)) hit = &frame;
    }

    // What a single replay hands.
    bool failed = false;
    const std::vector<SeenItem> items = items_of(copy, &failed);
    if (damage.kind == ByteDamage::Kind::Truncate) {
      EXPECT_FALSE(failed);
      EXPECT_EQ(items, items_of_cut(bytes, frames, at));
    } else if (hit != nullptr) {
      // Every record before the damaged one is handed as it was.
      const std::vector<SeenItem> before = items_of(head(bytes, hit->start));
      ASSERT_GE(items.size(), before.size());
      EXPECT_TRUE(std::equal(before.begin(), before.end(), items.begin()));
      if (damage.kind == ByteDamage::Kind::Flip && !hit->frames(at)) {
        // Its frame intact, the records behind it are handed too.
        std::vector<uint8_t> rest = head(bytes, 16);
        rest.insert(rest.end(), bytes.begin() + static_cast<ptrdiff_t>(hit->end), bytes.end());
        const std::vector<SeenItem> after = items_of(rest);
        EXPECT_FALSE(failed);
        ASSERT_GE(items.size(), before.size() + after.size());
        EXPECT_TRUE(std::equal(after.rbegin(), after.rend(), items.rbegin()));
      }
    } else if (damage.kind == ByteDamage::Kind::Flip && at >= 4) {
      EXPECT_EQ(items, all) << "only the magic of the stream header is checked";
    }

    // The whole reader, and the memory it takes.
    const size_t held = testing::heap::live();
    testing::heap::reset_peak();
    {
      auto core = reader_over(copy);
      (void)core->read_incremental();
      ResultArena arena(kArenaChunk);
      ResultArena view_arena(kArenaChunk);
      ask_everything(*core, arena, view_arena);
    }
    const size_t taken = testing::heap::peak() - held;
    most = std::max(most, taken);
    EXPECT_LE(taken, memory_bound(copy.size()));
    EXPECT_EQ(testing::heap::live(), held) << "everything is given back";
  }
  std::cout << damages.size() << " damaged copies of " << bytes.size()
            << " bytes; the most heap one reader took: " << most << " bytes\n";
}

// ---------------------------------------------------------------------------
// A hostile recording: a record and its payload's header agree on a length
// that the few stored bytes cannot hold. A reader must not allocate for it.

constexpr uint32_t kClaim = 64 << 20;

std::vector<uint8_t> slot_of(auto record, size_t size) {
  std::vector<uint8_t> slot(size);
  EXPECT_TRUE(encode_record(record, slot).ok());
  return slot;
}

// The bytes of a payload record whose header claims kClaim bytes, stored
// compressed as a stream that states kClaim but holds three bytes.
std::vector<uint8_t> lying_payload(TrackHandle handle, int64_t time, uint8_t index) {
  std::vector<uint8_t> stored;
  for (uint32_t n = kClaim;; n >>= 7) {
    stored.push_back(static_cast<uint8_t>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
    if (n < 0x80) break;
  }
  stored.insert(stored.end(), {2 << 2, 'a', 'b', 'c'});  // a literal of 3 bytes
  PayloadHeader header;
  header.length = kClaim;
  header.stored_length = static_cast<uint32_t>(stored.size());
  header.compressed = 1;
  header.time = time;
  header.handle = handle;
  header.index = index;
  const auto fixed = header.encode();
  std::vector<uint8_t> body(fixed.begin(), fixed.end());
  body.insert(body.end(), stored.begin(), stored.end());
  return body;
}

TEST(HostileRecordings, LengthClaimsThatTheStoredBytesCannotHoldAllocateNothing) {
  struct Case {
    const char* what;
    DescriptorRecord track;
    std::vector<uint8_t> slot;
    std::vector<uint8_t> index;  // of the payloads
    std::function<size_t(ReaderCore&, ResultArena&, const ErrorReport&)> query;
  };
  ImageDescriptor image = zeroed<ImageDescriptor>();
  image.image_data_length = kClaim;
  const Case cases[] = {
      {"a label",
       testing::description("entity", "label", 1, 16, 4, kUser),
       slot_of(EntityLabelID{4, kClaim}, 16),
       {0},
       [](ReaderCore& core, ResultArena& arena, const ErrorReport& report) {
         return core.latest_entity_labels(arena, kUser, kEverything, report).size();
       }},
      {"an image",
       testing::description("image", "frame", 1, 20, 0, kUser),
       slot_of(image, 20),
       {0},
       [](ReaderCore& core, ResultArena& arena, const ErrorReport& report) {
         return core.image(arena, kUser, kEverything, 0, report).size();
       }},
      {"a mesh",
       testing::description("mesh", "data", 1, 16, 9, kUser),
       slot_of(MeshDataVorlin{9, kClaim / 12, 0}, 16),
       {0, 1},
       [](ReaderCore& core, ResultArena& arena, const ErrorReport& report) {
         return core.latest_meshes(arena, kUser, kEverything, report).size();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::RecordingBuilder builder;
    builder.descriptors({c.track}).array(c.track.handle, {2}, c.slot);
    std::vector<uint8_t> bytes = builder.bytes();
    for (uint8_t index : c.index) {
      testing::append_record(bytes, 3, lying_payload(c.track.handle, 2, index));
    }
    const size_t held = testing::heap::live();
    testing::heap::reset_peak();
    size_t found = 0;
    std::vector<std::string> reports;
    {
      auto core = reader_over(bytes);
      const Status read = core->read_incremental();
      EXPECT_FALSE(read.ok()) << "the lying payload is skipped and reported";
      ResultArena arena(kArenaChunk);
      found = c.query(*core, arena, [&](const Error& error) { reports.push_back(error.render()); });
    }
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_LE(testing::heap::peak() - held, memory_bound(bytes.size()));
  }
}

// A record whose lengths agree with each other but reach far beyond the end
// of the recording: nothing is allocated for the stored bytes that are not
// there, and the recording simply ends before that record.
TEST(HostileRecordings, StoredLengthsBeyondTheEndAllocateNothing) {
  constexpr uint32_t kStored = 0x2000000;  // the most a stored array may take
  const TrackHandle handle = make_handle(1, 4);
  struct Case {
    const char* what;
    uint8_t kind;
    std::vector<uint8_t> fixed;  // the body's fixed header; its stored bytes follow
    uint64_t stored;
  };
  ArrayHeader array;
  array.handle = handle;
  array.count = 1;
  array.compressed_times_length = kStored;
  array.compressed_data_length = 8;
  DescriptorsHeader descriptors;
  descriptors.count = 1;
  descriptors.compressed_length = kStored;
  BlockHeader block;
  block.count = 1;
  block.data_length = 4;
  block.compressed_keys_length = kStored;
  block.compressed_times_length = 8;
  block.compressed_data_length = 8;
  auto bytes_of_header = [](const auto& header) {
    const auto encoded = header.encode();
    return std::vector<uint8_t>(encoded.begin(), encoded.end());
  };
  const Case cases[] = {
      {"array times", 1, bytes_of_header(array), uint64_t{kStored} + 8},
      {"descriptions", 2, bytes_of_header(descriptors), kStored},
      {"block keys", 4, bytes_of_header(block), uint64_t{kStored} + 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::RecordingBuilder builder;
    builder.descriptors({testing::description("gauge", "value", 1, 4, 0, kUser)});
    std::vector<uint8_t> bytes = builder.bytes();
    // The record header names the whole body; only its fixed part and a few
    // stored bytes follow.
    bytes.push_back(c.kind);
    const uint32_t length = static_cast<uint32_t>(c.fixed.size() + c.stored);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
    bytes.insert(bytes.end(), c.fixed.begin(), c.fixed.end());
    bytes.insert(bytes.end(), 16, 0);
    const size_t held = testing::heap::live();
    testing::heap::reset_peak();
    {
      auto core = reader_over(bytes);
      EXPECT_TRUE(core->read_incremental().ok()) << "the recording ends before that record";
      EXPECT_EQ(core->users().size(), 1u) << "the description before it was read";
    }
    EXPECT_LE(testing::heap::peak() - held, memory_bound(bytes.size()));
  }
}

}  // namespace
}  // namespace tamsil
