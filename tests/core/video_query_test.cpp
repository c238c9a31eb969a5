// The video queries over sessions recorded with the video recorder: the
// frames a decoder needs, the last frame, the init packet, and the track
// values and users that have none.
#include "core/video_query.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/record_test_util.hpp"
#include "core/support/session.hpp"

namespace tamsil {
namespace {

using testing::Bytes;
using testing::record_session;

constexpr uint32_t kNone = testing::kNoFrame;  // no depends_on
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

VideoFrameDescriptor frame(uint32_t type, uint32_t id, int64_t time, uint32_t depends_on = kNone,
                           uint32_t track = VideoTrack_RenderedGame) {
  return testing::video_frame(type, id, time, depends_on, track);
}

// The packet of frame `id`: id + 1 bytes of value 0x10 + id.
Bytes packet_of(uint32_t id) { return Bytes(id + 1, static_cast<uint8_t>(0x10 + id)); }

void record_frame(WorldRecorder& recorder, uint64_t user, const VideoFrameDescriptor& f) {
  EXPECT_TRUE(recorder.video_frame(user, f, packet_of(f.common_meta.frame_id)).ok());
}

std::vector<uint32_t> ids_of(const ArenaVector<VideoFrameBytes>& frames) {
  std::vector<uint32_t> ids;
  for (const VideoFrameBytes& f : frames) ids.push_back(f.meta.common_meta.frame_id);
  return ids;
}

class VideoQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto session = record_session([](WorldRecorder& recorder) {
      // User 1, rendered game: Init 0 at 0, key frame 1 at 100, frames 2 and 3
      // on it, key frame 4 at 400.
      record_frame(recorder, 1, frame(FrameType_Init, 0, 0));
      record_frame(recorder, 1, frame(FrameType_KeyFrame, 1, 100));
      record_frame(recorder, 1, frame(FrameType_DependsOnPrior, 2, 200, 1));
      record_frame(recorder, 1, frame(FrameType_DependsOnPrior, 3, 300, 1));
      record_frame(recorder, 1, frame(FrameType_KeyFrame, 4, 400));
      // User 2: frames that depend on the Init frame itself.
      record_frame(recorder, 2, frame(FrameType_Init, 0, 10));
      record_frame(recorder, 2, frame(FrameType_DependsOnPrior, 1, 20, 0));
      record_frame(recorder, 2, frame(FrameType_DependsOnPrior, 2, 30, 0));
      // User 3, on the track value Unknown (0).
      record_frame(recorder, 3, frame(FrameType_Init, 0, 5, kNone, VideoTrack_Unknown));
      record_frame(recorder, 3, frame(FrameType_KeyFrame, 1, 6, kNone, VideoTrack_Unknown));
    });
    replay_ = testing::replay_of(session);
    FunctionHandler handler([&](const ReplayItem& item) { return caches_.ingest(item); });
    ASSERT_TRUE(replay_->read_incremental(&handler).ok());
  }

  VideoQuery rendered() const { return VideoQuery(caches_, VideoTrack_RenderedGame); }

  VideoCaches caches_;
  std::unique_ptr<Replay> replay_;
  ResultArena arena_{1 << 16};
};

TEST_F(VideoQueryTest, FramesFromTheFrameDependedOnUpToTheLastOne) {
  struct Case {
    uint64_t user;
    int64_t time;
    std::vector<uint32_t> ids;
  };
  const Case cases[] = {
      {1, -1, {}},          // before the first frame
      {1, 0, {}},           // only the Init frame, which has no frame sample
      {1, 100, {1}},        // a key frame alone
      {1, 250, {1, 2}},     // frame 2 and the key frame it names
      {1, 399, {1, 2, 3}},  //
      {1, 400, {4}},        //
      {1, kMax, {4}},       //
      {2, 30, {1, 2}},      // from the Init frame's time on, without the Init frame
      {2, 25, {1}},         //
      {9, 1000, {}},        // a user without video
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "user " << c.user << " at " << c.time);
    arena_.reset();
    const auto frames = rendered().frames(arena_, *replay_, c.time, c.user);
    ASSERT_TRUE(frames.ok()) << frames.error().message();
    EXPECT_EQ(ids_of(*frames), c.ids);
    int64_t previous = std::numeric_limits<int64_t>::min();
    for (const VideoFrameBytes& f : *frames) {
      const uint32_t id = f.meta.common_meta.frame_id;
      EXPECT_EQ(Bytes(f.data.begin(), f.data.end()), packet_of(id));
      EXPECT_EQ(f.meta.track, VideoTrack_RenderedGame);
      EXPECT_EQ(f.meta.format, VideoFormat_CommonVideoH264v1);
      EXPECT_EQ(f.meta.dimensions.width, 1920u);
      EXPECT_GT(f.meta.common_meta.rendered_time, previous);
      previous = f.meta.common_meta.rendered_time;
    }

    // The meta and single-frame queries name the last of them.
    const auto meta = rendered().frames_meta(c.time, c.user);
    const auto single = rendered().single_frame(arena_, *replay_, c.time, c.user);
    ASSERT_TRUE(single.ok());
    ASSERT_EQ(meta.has_value(), !c.ids.empty());
    ASSERT_EQ(single->has_value(), !c.ids.empty());
    if (c.ids.empty()) continue;
    EXPECT_EQ(meta->common_meta.frame_id, c.ids.back());
    EXPECT_EQ((*single)->meta.common_meta.frame_id, c.ids.back());
    EXPECT_EQ(Bytes((*single)->data.begin(), (*single)->data.end()), packet_of(c.ids.back()));
  }
}

TEST_F(VideoQueryTest, DescriptorOfAFrameThatDependsOnAnother) {
  const auto meta = rendered().frames_meta(250, 1);
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->track, VideoTrack_RenderedGame);
  EXPECT_EQ(meta->format, VideoFormat_CommonVideoH264v1);
  EXPECT_EQ(meta->dimensions.width, 1920u);
  EXPECT_EQ(meta->dimensions.height, 1080u);
  EXPECT_EQ(meta->common_meta.frame_type, FrameType_DependsOnPrior);
  EXPECT_EQ(meta->common_meta.frame_id, 2u);
  EXPECT_EQ(meta->common_meta.depends_on.t, 1u);
  EXPECT_EQ(meta->common_meta.depends_on.is_some, 1u);
  EXPECT_EQ(meta->common_meta.rendered_time, 200);

  const auto key = rendered().frames_meta(450, 1);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->common_meta.frame_type, FrameType_KeyFrame);
  EXPECT_EQ(key->common_meta.depends_on.t, 0u);
  EXPECT_EQ(key->common_meta.depends_on.is_some, 0u);
}

TEST_F(VideoQueryTest, InitPacketOfAUserAndOfAUserWithoutVideo) {
  const auto init = rendered().init_packet(arena_, *replay_, 1);
  ASSERT_TRUE(init.ok());
  ASSERT_TRUE(init->has_value());
  const VideoFrameBytes& packet = **init;
  EXPECT_EQ(Bytes(packet.data.begin(), packet.data.end()), packet_of(0));
  EXPECT_EQ(packet.meta.track, VideoTrack_RenderedGame);
  EXPECT_EQ(packet.meta.format, VideoFormat_CommonVideoH264v1);
  EXPECT_EQ(packet.meta.dimensions.height, 1080u);
  EXPECT_EQ(packet.meta.common_meta.frame_type, FrameType_Init);
  EXPECT_EQ(packet.meta.common_meta.frame_id, 0u);
  EXPECT_EQ(packet.meta.common_meta.depends_on.is_some, 0u);
  EXPECT_EQ(packet.meta.common_meta.rendered_time, 0);

  const auto missing = rendered().init_packet(arena_, *replay_, 9);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "Must have descriptor");
}

TEST_F(VideoQueryTest, TrackValuesPickTheirOwnTracks) {
  // User 3 recorded on Unknown (entity 1): the rendered game finds nothing,
  // while the query for Unknown, first asked after the reading, finds it.
  EXPECT_FALSE(rendered().frames_meta(kMax, 3).has_value());
  EXPECT_FALSE(rendered().init_packet(arena_, *replay_, 3).ok());
  EXPECT_TRUE(caches_.has_init_track(3));
  EXPECT_FALSE(caches_.has_init_track(9));

  const VideoQuery unknown(caches_, VideoTrack_Unknown);
  const auto meta = unknown.frames_meta(kMax, 3);
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->track, VideoTrack_Unknown);
  EXPECT_EQ(meta->common_meta.frame_id, 1u);
  const auto init = unknown.init_packet(arena_, *replay_, 3);
  ASSERT_TRUE(init.ok() && init->has_value());
  EXPECT_EQ((*init)->meta.track, VideoTrack_Unknown);
  EXPECT_EQ((*init)->meta.common_meta.rendered_time, 5);

  // Value 7 shares entity 1 with Unknown; its descriptors carry the value asked for.
  const auto seven = VideoQuery(caches_, 7).frames_meta(kMax, 3);
  ASSERT_TRUE(seven.has_value());
  EXPECT_EQ(static_cast<uint32_t>(seven->track), 7u);
  EXPECT_FALSE(unknown.frames_meta(kMax, 1).has_value());
}

TEST_F(VideoQueryTest, AFailedPacketReadFailsTheQuery) {
  // A recording without these payloads stands in for a damaged one.
  auto empty = testing::replay_of(record_session([](WorldRecorder&) {}));
  ASSERT_TRUE(empty->read_incremental(nullptr).ok());
  const char* const kMissing = "No payload header found for query.";
  const auto frames = rendered().frames(arena_, *empty, 350, 1);
  ASSERT_FALSE(frames.ok());
  EXPECT_EQ(frames.error().message(), kMissing);
  const auto single = rendered().single_frame(arena_, *empty, 350, 1);
  ASSERT_FALSE(single.ok());
  EXPECT_EQ(single.error().message(), kMissing);
  const auto init = rendered().init_packet(arena_, *empty, 1);
  ASSERT_FALSE(init.ok());
  EXPECT_EQ(init.error().message(), kMissing);
  // Queries that find no frame read nothing and succeed.
  EXPECT_TRUE(rendered().frames(arena_, *empty, -5, 1).ok());
}

TEST(VideoQueryInitTest, InitRecordedBeforeTimeZeroIsFound) {
  auto replay = testing::replay_of(record_session([](WorldRecorder& recorder) {
    record_frame(recorder, 1, frame(FrameType_Init, 0, -10));
    record_frame(recorder, 1, frame(FrameType_KeyFrame, 1, -5));
  }));
  VideoCaches caches;
  FunctionHandler handler([&](const ReplayItem& item) { return caches.ingest(item); });
  ASSERT_TRUE(replay->read_incremental(&handler).ok());
  ResultArena arena(4096);
  const VideoQuery query(caches, VideoTrack_RenderedGame);
  const auto init = query.init_packet(arena, *replay, 1);
  ASSERT_TRUE(init.ok() && init->has_value());
  EXPECT_EQ((*init)->meta.common_meta.rendered_time, -10);
  EXPECT_EQ(Bytes((*init)->data.begin(), (*init)->data.end()), packet_of(0));
  const auto frames = query.frames(arena, *replay, -1, 1);
  ASSERT_TRUE(frames.ok());
  EXPECT_EQ(ids_of(*frames), (std::vector<uint32_t>{1}));
}

}  // namespace
}  // namespace tamsil
