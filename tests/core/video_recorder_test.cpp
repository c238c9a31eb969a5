// Video recording: the frame rules with their precedence, the stored init and
// frame records, the state per (user, track), and what a refused or failed
// frame leaves behind.
#include "core/video_recorder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/record_test_util.hpp"
#include "core/support/fake_track_writer.hpp"
#include "core/support/huge_region.hpp"
#include "core/support/recording.hpp"
#include "core/support/sink_log.hpp"
#include "core/world_recorder.hpp"
#include "stream/endian.hpp"

namespace tamsil {
namespace {

using testing::Bytes;
using testing::concat;
using testing::error_text;
using testing::FakeTrackWriter;
using testing::hex;
using testing::zeros;

constexpr uint32_t kNone = testing::kNoFrame;  // no depends_on

VideoFrameDescriptor frame(uint32_t type, uint32_t id, int64_t time, uint32_t depends_on = kNone,
                           uint32_t track = VideoTrack_RenderedGame) {
  return testing::video_frame(type, id, time, depends_on, track);
}

// Its three bytes explain the packet length 3 that ends the stored fields in the expected records
// below.
const Bytes kPacket = {0xAA, 0xBB, 0xCC};

// Runs a VideoRecorder against a fake writer that notes its calls as letters: R for a registered
// track, P for a payload, S for a sample. The rules' state lives in videos_ and the output in
// core_, so a test that starts afresh has to replace both.
class VideoRecorderTest : public ::testing::Test {
 protected:
  Status record(const VideoFrameDescriptor& f, uint64_t user = 1) {
    return videos_.record(core_, user, f, kPacket);
  }
  FakeTrackWriter core_;
  VideoRecorder videos_;
};

// One sequence of frames: those in accepted build up the state, and last is the frame whose
// outcome is checked, with "ok" standing for success.
struct RuleCase {
  const char* name;
  std::vector<VideoFrameDescriptor> accepted;  // recorded first, each must succeed
  VideoFrameDescriptor last;
  const char* expected;
};

// The expected messages fix the order of the checks. The frame type comes first, then a
// DependsOnPrior without depends_on, then the lookup of the frame named, and last the rules about
// the Init frame. So a first KeyFrame 4 naming frame 3 is refused for the unknown index 3, while
// one naming itself passes the lookup and is refused for not being an Init.
TEST_F(VideoRecorderTest, RulesAndTheirPrecedence) {
  constexpr uint32_t I = FrameType_Init, K = FrameType_KeyFrame, D = FrameType_DependsOnPrior;
  // A DependsOnPrior frame does not become a frame that others can name: after key frame 1 and
  // frame 2 on it, naming 2 fails but naming 1 still works.
  const RuleCase cases[] = {
      {"a frame type above 3 before anything else", {}, frame(4, 0, 0), "Mismatching parameters."},
      {"above 3 on an initialised track",
       {frame(I, 0, 0)},
       frame(9, 1, 1, 5),
       "Mismatching parameters."},
      {"a first DependsOnPrior without depends_on", {}, frame(D, 0, 0), "Missing depends-on."},
      {"a first DependsOnPrior with depends_on",
       {},
       frame(D, 1, 0, 0),
       "Index 0 not found in our map."},
      {"a first KeyFrame", {}, frame(K, 0, 0), "The first frame recorded must be FrameType::Init."},
      {"a first KeyFrame may name itself",
       {},
       frame(K, 4, 0, 4),
       "The first frame recorded must be FrameType::Init."},
      {"a first KeyFrame naming another frame",
       {},
       frame(K, 4, 0, 3),
       "Index 3 not found in our map."},
      {"a second Init", {frame(I, 0, 0)}, frame(I, 1, 10), "Must not record two init descriptors."},
      {"a second Init naming an unknown frame",
       {frame(I, 0, 0)},
       frame(I, 1, 10, 7),
       "Index 7 not found in our map."},
      {"naming an earlier DependsOnPrior",
       {frame(I, 0, 0), frame(K, 1, 100), frame(D, 2, 200, 1)},
       frame(D, 3, 300, 2),
       "Index 2 not found in our map."},
      {"a new KeyFrame replaces the old",
       {frame(I, 0, 0), frame(K, 1, 100), frame(K, 2, 200)},
       frame(D, 3, 300, 1),
       "Index 1 not found in our map."},
      {"a chain of frames naming one key frame",
       {frame(I, 0, 0), frame(K, 1, 100), frame(D, 2, 200, 1), frame(D, 3, 300, 1)},
       frame(D, 4, 400, 1),
       "ok"},
      {"naming the Init frame", {frame(I, 0, 0)}, frame(D, 1, 10, 0), "ok"},
      {"an Unknown frame after the Init", {frame(I, 0, 0)}, frame(FrameType_Unknown, 1, 10), "ok"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both objects are replaced, as an Init left over from the previous case would change which
    // rule applies.
    core_ = FakeTrackWriter{};
    videos_ = VideoRecorder{};
    for (const VideoFrameDescriptor& f : c.accepted) ASSERT_TRUE(record(f).ok());
    // A copy taken before the last frame, so that a refused frame can be shown to have registered
    // no track and written no packet or sample.
    const std::string calls = core_.calls;
    EXPECT_EQ(error_text(record(c.last)), c.expected);
    if (std::string(c.expected) != "ok") {
      EXPECT_EQ(core_.calls, calls) << "nothing recorded";
    }
  }
}

TEST_F(VideoRecorderTest, InitRegistersBothTracksAndStoresTwentyBytes) {
  ASSERT_TRUE(record(frame(FrameType_Init, 0, 1000), 42).ok());
  // The init track is registered, its packet and sample are written, and only then is the frame
  // track registered. The failure tests below depend on this order.
  EXPECT_EQ(core_.calls, "RPSR");
  ASSERT_EQ(core_.registrations.size(), 2u);
  const auto& init = core_.registrations[0];
  EXPECT_EQ(init.cls, "video");
  EXPECT_EQ(init.prop, "init");
  EXPECT_EQ(init.len, 20);
  EXPECT_EQ(init.entity_id, 2u) << "RenderedGame";
  EXPECT_EQ(init.user, 42u);
  const auto& frames = core_.registrations[1];
  EXPECT_EQ(frames.prop, "frame");
  EXPECT_EQ(frames.len, 40);
  EXPECT_EQ(frames.entity_id, 2u);
  EXPECT_EQ(frames.user, 42u);
  ASSERT_EQ(core_.samples.size(), 1u);
  EXPECT_TRUE(core_.samples[0].handle == init.handle);
  EXPECT_EQ(core_.samples[0].time, 1000);
  EXPECT_EQ(core_.samples[0].bytes, hex("01000000 01000000 80070000 38040000 03000000"));
  ASSERT_EQ(core_.payloads.size(), 1u);
  EXPECT_TRUE(core_.payloads[0].handle == init.handle);
  EXPECT_EQ(core_.payloads[0].index, 0);
  EXPECT_EQ(core_.payloads[0].bytes, kPacket);
  // The packet is passed on with compression off.
  EXPECT_FALSE(core_.payloads[0].compress);
}

// Sample 0 belongs to the Init frame on the init track, so the three frames are samples 1 to 3 on
// the second registered track. Each packet carries the handle and time of its sample, which ties
// the two together.
TEST_F(VideoRecorderTest, FrameRecords) {
  ASSERT_TRUE(record(frame(FrameType_Init, 0, 0)).ok());
  ASSERT_TRUE(record(frame(FrameType_KeyFrame, 1, 100, 1)).ok());
  ASSERT_TRUE(record(frame(FrameType_DependsOnPrior, 2, 200, 1)).ok());
  ASSERT_TRUE(record(frame(FrameType_Unknown, 3, 300)).ok());
  EXPECT_EQ(core_.calls,
            "RPSR"
            "PS"
            "PS"
            "PS")
      << "each packet ahead of its sample";
  const TrackHandle frames = core_.registrations[1].handle;
  ASSERT_EQ(core_.samples.size(), 4u);
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_TRUE(core_.samples[i].handle == frames);
    EXPECT_TRUE(core_.payloads[i].handle == frames);
    EXPECT_EQ(core_.payloads[i].time, core_.samples[i].time);
  }
  // A key frame that names itself depends on its own time.
  EXPECT_EQ(core_.samples[1].bytes,
            concat(hex("02000000 01000000 01 6400000000000000 01 01000000 03000000"), zeros(14)));
  // Frame 2 names frame 1, and the record holds that frame's time, 100 or 0x64, along with its id.
  // The fields take 4 + 4 + 4 + 1 + 8 + 1 + 4 + 4 = 30 bytes, and 10 zeros fill the record up to
  // the 40 bytes registered for the track.
  EXPECT_EQ(core_.samples[2].bytes,
            concat(hex("03 00 00 00 01 00 00 00 02 00 00 00 01 64 00 00 00 00 00 00 00 01 01 00 "
                       "00 00 03 00 00 00"),
                   zeros(10)));
  // Without a frame depended on, the fields shrink to 4 + 4 + 1 + 1 + 4 = 14 bytes, so 26 zeros
  // follow. The position of the packet length therefore varies with the kind of record.
  EXPECT_EQ(core_.samples[3].bytes, concat(hex("00000000 03000000 00 00 03000000"), zeros(26)));
}

// A presence byte of 2 counts as absent. The DependsOnPrior frame is refused although frame 0
// exists, and the key frame is accepted although frame 99 does not, since no lookup takes place.
TEST_F(VideoRecorderTest, DependsOnCountsOnlyWithPresenceByteOne) {
  ASSERT_TRUE(record(frame(FrameType_Init, 0, 0)).ok());
  VideoFrameDescriptor dop = frame(FrameType_DependsOnPrior, 1, 10, 0);
  dop.common_meta.depends_on.is_some = 2;
  EXPECT_EQ(error_text(record(dop)), "Missing depends-on.");
  VideoFrameDescriptor key = frame(FrameType_KeyFrame, 1, 10, 99);
  key.common_meta.depends_on.is_some = 2;
  ASSERT_TRUE(record(key).ok());
  EXPECT_EQ(core_.samples.back().bytes, concat(hex("02000000 01000000 00 00 03000000"), zeros(26)));
}

// An empty packet is still recorded as a payload with its sample; only the stored length becomes
// 0.
TEST_F(VideoRecorderTest, EmptyPacket) {
  ASSERT_TRUE(videos_.record(core_, 1, frame(FrameType_Init, 0, 0), {}).ok());
  ASSERT_TRUE(videos_.record(core_, 1, frame(FrameType_KeyFrame, 1, 5), {}).ok());
  EXPECT_TRUE(core_.payloads[1].bytes.empty());
  EXPECT_EQ(core_.samples[0].bytes, hex("01000000 01000000 80070000 38040000 00000000"));
  // In a key frame without depends_on the length follows 4 + 4 + 1 + 1 bytes, hence offset 10.
  EXPECT_EQ(load_le<uint32_t>(core_.samples[1].bytes.data() + 10), 0u);
}

TEST_F(VideoRecorderTest, RefusedFrameLeavesTheStateAsItWas) {
  ASSERT_TRUE(record(frame(FrameType_Init, 0, 0)).ok());
  ASSERT_TRUE(record(frame(FrameType_KeyFrame, 1, 100)).ok());
  EXPECT_FALSE(record(frame(FrameType_Init, 2, 200)).ok());
  EXPECT_FALSE(record(frame(5, 3, 300)).ok());
  ASSERT_TRUE(record(frame(FrameType_DependsOnPrior, 4, 400, 1)).ok())
      << "the refused frames did not replace key frame 1";
  // In a DependsOnPrior record the time of the frame depended on follows 4 + 4 + 4 + 1 bytes,
  // hence offset 13. The value 100 shows that key frame 1 was still the one found.
  EXPECT_EQ(load_le<uint64_t>(core_.samples.back().bytes.data() + 13), 100u);
}

TEST_F(VideoRecorderTest, FailedKeyFrameIsNoKeyFrame) {
  ASSERT_TRUE(record(frame(FrameType_Init, 0, 0)).ok());
  // Payloads are counted from 0: the Init packet is 0, so 1 makes the key frame's packet fail.
  core_.fail_payload = 1;
  EXPECT_FALSE(record(frame(FrameType_KeyFrame, 1, 100)).ok());
  EXPECT_EQ(core_.samples.size(), 1u) << "no sample without its packet";
  // A key frame can be named only once it has been written. The failed one left the earlier state
  // in place, so naming the Init frame 0 works in the next step.
  EXPECT_EQ(error_text(record(frame(FrameType_DependsOnPrior, 2, 200, 1))),
            "Index 1 not found in our map.");
  EXPECT_TRUE(record(frame(FrameType_DependsOnPrior, 2, 200, 0)).ok());
}

TEST_F(VideoRecorderTest, FailedInitLeavesNothingAndIsRetried) {
  core_.fail_payload = 0;
  EXPECT_FALSE(record(frame(FrameType_Init, 0, 0)).ok());
  // The track was registered before the packet failed, so the R stays, but no sample and no frame
  // track follow.
  EXPECT_EQ(core_.calls, "R");
  EXPECT_TRUE(core_.samples.empty());
  // A registered init track is not enough to count as initialised; the Init frame has to be
  // recorded in full.
  EXPECT_EQ(error_text(record(frame(FrameType_KeyFrame, 1, 10))),
            "The first frame recorded must be FrameType::Init.");
  ASSERT_TRUE(record(frame(FrameType_Init, 0, 20)).ok());
  EXPECT_EQ(core_.calls,
            "R"
            "PSR")
      << "the retry reuses the init track";
  ASSERT_EQ(core_.registrations.size(), 2u);
  EXPECT_EQ(core_.registrations[0].prop, "init");
  EXPECT_EQ(core_.registrations[1].prop, "frame");
}

// Three pairs of user and track value each register two tracks, which makes six registrations: 0
// and 1 for user 1, 2 and 3 for user 2, 4 and 5 for user 1 on track value 5. Frame 1 exists for
// user 2 only, so user 1 cannot name it.
TEST_F(VideoRecorderTest, EachUserAndTrackValueHasItsOwnState) {
  ASSERT_TRUE(record(frame(FrameType_Init, 0, 0), 1).ok());
  ASSERT_TRUE(record(frame(FrameType_Init, 0, 5), 2).ok()) << "another user's first Init";
  ASSERT_TRUE(record(frame(FrameType_KeyFrame, 1, 10), 2).ok());
  ASSERT_TRUE(record(frame(FrameType_Init, 0, 20, kNone, 5), 1).ok()) << "another track value";
  ASSERT_EQ(core_.registrations.size(), 6u);
  EXPECT_EQ(core_.registrations[2].user, 2u);
  EXPECT_TRUE(core_.samples[2].handle == core_.registrations[3].handle)
      << "user 2's frame on user 2's frame track";
  // Track value 5: entity 1, stored as the variant Unknown.
  EXPECT_EQ(core_.registrations[4].entity_id, 1u);
  EXPECT_EQ(core_.registrations[5].entity_id, 1u);
  EXPECT_EQ(core_.samples[3].bytes, hex("01000000 00000000 80070000 38040000 03000000"));
  // User 1's RenderedGame track still has key frame 0 only.
  EXPECT_EQ(error_text(record(frame(FrameType_DependsOnPrior, 2, 30, 1), 1)),
            "Index 1 not found in our map.");
}

// The span has 4294967270 bytes of reserved memory that cannot be read, so the size has to be
// refused before the packet is touched. The empty call log shows that the check also comes before
// the init track is registered.
TEST_F(VideoRecorderTest, PacketTooLargeIsRefused) {
  testing::HugeRegion region(size_t{1} << 32);
  // Stops the test here if the reservation failed, since the span would otherwise start at a null
  // pointer.
  ASSERT_TRUE(region.ok());
  EXPECT_EQ(error_text(videos_.record(core_, 1, frame(FrameType_Init, 0, 0),
                                      region.span<uint8_t>(testing::kTooLargePayload))),
            "Payload too large");
  EXPECT_EQ(core_.calls, "");
}

TEST(VideoThroughTheRecorder, PacketsAtOnceSamplesOnFlush) {
  // Has to outlive the recorder, whose sink writes into it, and is read while the recorder is
  // still open.
  testing::SinkLog log;
  auto recorder = WorldRecorder::create(testing::logged_sink(log), storage_profile()).value();
  ASSERT_TRUE(recorder->video_frame(3, frame(FrameType_Init, 0, 0), kPacket).ok());
  ASSERT_TRUE(recorder->video_frame(3, frame(FrameType_KeyFrame, 1, 100), kPacket).ok());
  // The frame track's description waits for the next record: the key frame's packet.
  EXPECT_EQ(testing::parse_recording(log.bytes).kinds, "DPDP");
  ASSERT_TRUE(recorder->flush().ok());
  const testing::Recording r = testing::parse_recording(log.bytes);
  // The flush adds two arrays, one for the Init sample and one for the key frame's. Until then the
  // samples are held back, while the packets are already in the stream.
  EXPECT_EQ(r.kinds, "DPDPAA");
  const auto frames = r.tracks_of("video", "frame");
  ASSERT_EQ(frames.size(), 1u);
  // The handle is looked up by name in the stream itself. Only the key frame's time is on this
  // track, as the Init sample is stored on the init track.
  EXPECT_EQ(r.samples_of(frames[0].handle).times, (std::vector<int64_t>{100}));
}

}  // namespace
}  // namespace tamsil
