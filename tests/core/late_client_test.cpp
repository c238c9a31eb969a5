// A viewer that connects to a socket recorder after its backlog was cut sees
// the scene at the newest moment as a file of the same calls shows it:
// labels, meshes, images, colliders and what the gaze looks at, and the video
// from the first key frame it receives on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/record_test_util.hpp"
#include "core/support/session.hpp"
#include "core/support/shown_scene.hpp"
#include "core/support/sink_log.hpp"
#include "core/world_recorder.hpp"
#include "stream/support/loopback.hpp"
#include "stream/transport/stream_server.hpp"

namespace tamsil {
namespace {

using testing::reader_of;
using testing::Shown;
using testing::shown_at;
using testing::video_at;
using testing::zeroed;

constexpr uint64_t kUser = testing::kShownUser;
constexpr int64_t kFrameStep = 10;
constexpr uint32_t kKeyEvery = 8;

Matrix4f32 translation(float x, float y, float z) {
  Matrix4f32 m = zeroed<Matrix4f32>();
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

std::vector<uint8_t> text(const std::string& value) {
  std::vector<uint8_t> out(value.begin(), value.end());
  out.push_back(0);
  return out;
}

ColliderShape box(uint64_t id) {
  ColliderShape shape = zeroed<ColliderShape>();
  shape.collider_id = id;
  shape.object_id = 100 + id;
  shape.collider_type = ColliderType_Physical;
  shape.shape.shape_type = ShapeType_AABB;
  shape.shape.points[1] = {2, 2, 2};
  return shape;
}

ColliderPose placed(uint64_t id, float x) {
  ColliderPose pose = zeroed<ColliderPose>();
  pose.collider_id = id;
  pose.frame_transform.local_to_world_matrix = translation(x, 0, 10);
  return pose;
}

// Whether a session stores its labels, image and video frames twice at
// their times, the later one answering.
enum class Ties { None, Twice };

// The video frames of frame `f`: their count and the first one's id. Every
// kKeyEvery-th frame (with ties, every fourth) is a key frame, alone at its
// time; with ties, the others are two frames at one time that depend on it.
struct VideoFrames {
  int count;
  uint32_t first_id;
  uint32_t key_id;
};

VideoFrames video_frames_of(int64_t f, Ties ties) {
  const int64_t every = ties == Ties::None ? kKeyEvery : 4;
  // Frames before frame g: one per frame, and with ties one more for each
  // frame that is not a key frame.
  auto first_id = [&](int64_t g) {
    const int64_t extra = ties == Ties::None ? 0 : g - (g + every - 1) / every;
    return static_cast<uint32_t>(g + extra + 1);
  };
  const int count = ties == Ties::Twice && f % every != 0 ? 2 : 1;
  return VideoFrames{count, first_id(f), first_id(f - f % every)};
}

// The calls of frame `f` of the session. The labels, shapes, mesh and image
// are recorded once (some replaced later); colliders stop moving early on;
// gaze, camera, frame numbers and video frames come every frame.
void record_frame(WorldRecorder& r, int64_t f, Ties ties = Ties::None) {
  const int64_t t = f * kFrameStep;
  const UserAtTime at{kUser, t};
  auto ok = [](const Status& status) { EXPECT_TRUE(status.ok()) << status.error().render(); };
  if (f == 0) {
    ok(r.entity_label(at, 101, text("crate")));
    ok(r.entity_label(at, 102, text("door")));
    ok(r.record(at, box(1)));
    ok(r.record(at, box(2)));
    const Vector3f32 vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int32_t indices[] = {0, 1, 2};
    ok(r.mesh_data(at, 5, vertices, indices));
    ImageDescriptor image = zeroed<ImageDescriptor>();
    image.format = ImageFormat_RawMonochromeU8;
    image.dimensions = {16, 16};
    ok(r.image(at, image, std::vector<uint8_t>(1024, 9)));
    ok(r.video_frame(kUser, testing::video_frame(FrameType_Init, 0, t), text("INIT")));
    if (ties == Ties::Twice) {
      ok(r.entity_label(at, 101, text("crate, later")));
      ok(r.image(at, image, std::vector<uint8_t>(512, 4)));
    }
  }
  if (f == 3) ok(r.entity_label(at, 101, text("open crate")));
  if (f == 3 && ties == Ties::Twice) ok(r.entity_label(at, 101, text("crate opened at last")));
  if (f < 5) {
    ok(r.record(at, placed(1, -3.0f + static_cast<float>(f))));
    ok(r.record(at, placed(2, 6.0f)));
  }
  ok(r.record(at, CameraPose{translation(0, 0, static_cast<float>(f % 3))}));
  // The gaze turns between the two colliders.
  const float x = f % 2 == 0 ? 1.0f : 6.0f;
  const Rayf32 ray{{x, 0, 0}, {0, 0, 1}};
  ok(r.record(at, BinocularGaze{ray, ray}));
  ok(r.record(at, FrameNumber{static_cast<uint32_t>(f)}));
  const VideoFrames frames = video_frames_of(f, ties);
  for (int k = 0; k < frames.count; ++k) {
    const uint32_t id = frames.first_id + static_cast<uint32_t>(k);
    const uint32_t key = frames.key_id;
    const std::vector<uint8_t> packet(100 + id % 7, static_cast<uint8_t>(id));
    if (id == key) {
      ok(r.video_frame(kUser, testing::video_frame(FrameType_KeyFrame, id, t), packet));
    } else {
      ok(r.video_frame(kUser, testing::video_frame(FrameType_DependsOnPrior, id, t, key), packet));
    }
  }
}

// Checks the stream a client connecting now receives against a file of
// frames 0 to `last`.
void expect_same_newest_moment(const std::vector<uint8_t>& late, const std::vector<uint8_t>& file,
                               int64_t last) {
  std::unique_ptr<ReaderCore> from_file = reader_of(file);
  std::unique_ptr<ReaderCore> from_stream = reader_of(late);
  const int64_t now = last * kFrameStep;
  const Shown expected = shown_at(*from_file, now);
  ASSERT_TRUE(expected.errors.empty()) << expected.errors[0];
  ASSERT_EQ(expected.labels.size(), 2u);
  ASSERT_EQ(expected.colliders.size(), 2u);
  ASSERT_EQ(expected.images.size(), 1u);
  const Shown seen = shown_at(*from_stream, now);
  testing::expect_same_scene(seen, expected);
  // The video, from the first key frame the client received on.
  int64_t first_key = -1;
  for (int64_t f = 0; f <= last; ++f) {
    if (testing::key_frame_at(*from_stream, f * kFrameStep)) {
      first_key = f;
      break;
    }
  }
  ASSERT_GE(first_key, 0) << "no key frame received";
  EXPECT_GE(last - first_key, 0);
  for (int64_t f = first_key; f <= last; ++f) {
    const auto frames = video_at(*from_stream, f * kFrameStep);
    EXPECT_FALSE(frames.empty()) << "frame " << f;
    EXPECT_EQ(frames, video_at(*from_file, f * kFrameStep)) << "frame " << f;
  }
}

void expect_late_client_sees_the_scene(const std::vector<uint8_t>& late, int64_t last,
                                       Ties ties) {
  const std::vector<uint8_t> file = testing::record_session([&](WorldRecorder& r) {
    for (int64_t f = 0; f <= last; ++f) record_frame(r, f, ties);
  });
  expect_same_newest_moment(late, file, last);
}

// Checkpoints after one cut and after many, with a client over loopback
// that connects, reads what a late client receives, and goes; the next one
// (a reconnection) is served the same way.
void expect_every_checkpoint_shows_the_scene(Ties ties) {
  constexpr uint64_t kThreshold = 6 * 1024;
  auto server = StreamServer::create(platform::SocketAddress::ipv4_loopback(0), kThreshold);
  ASSERT_TRUE(server.ok());
  StreamServer* stream = server->get();
  auto recorder = WorldRecorder::create(std::move(server).value(), WriterProfile::realtime());
  ASSERT_TRUE(recorder.ok());
  WorldRecorder& r = **recorder;
  int64_t f = 0;
  for (const uint64_t cuts_wanted : {uint64_t{1}, uint64_t{40}, uint64_t{200}}) {
    while (stream->backlog().cuts() < cuts_wanted) {
      record_frame(r, f++, ties);
      ASSERT_TRUE(r.handle_io().ok());
    }
    SCOPED_TRACE(::testing::Message()
                 << "after frame " << f - 1 << ", " << stream->backlog().cuts() << " cuts");
    const std::vector<uint8_t> late = stream->backlog().stream_for_new_client();
    expect_late_client_sees_the_scene(late, f - 1, ties);
    EXPECT_LE(stream->backlog().scene().size(), 8 * 1024u) << "one sample per track";
    // The same bytes over a connection.
    testing::RawReader client(stream->address());
    ASSERT_TRUE(testing::eventually([&] {
      EXPECT_TRUE(r.handle_io().ok());
      client.poll();
      return client.bytes().size() >= late.size();
    }));
    EXPECT_EQ(client.bytes(), late);
  }
  EXPECT_GE(stream->clients_accepted(), 3u);
  ASSERT_TRUE(r.close().ok());
}

TEST(LateClientTest, SeesTheNewestMomentAsAFileShowsIt) {
  expect_every_checkpoint_shows_the_scene(Ties::None);
}

// Labels, images and video frames stored twice at one time, the state's
// sample among them: a late client reads each sample's own payload (the
// later label and image, the frames of both ids), as a file does.
TEST(LateClientTest, SamplesAtEqualTimesKeepTheirOwnPayloadsAcrossCuts) {
  expect_every_checkpoint_shows_the_scene(Ties::Twice);
}

// A viewer that stops reading is disconnected once it is far behind, what it
// received up to then reads, and the viewer that connects next (a
// reconnection) receives a late client's stream that shows the newest moment
// as a file of the same calls does.
TEST(LateClientTest, AClientLeftBehindAndTheNextOneGetUsableStreams) {
  // Records of several key frame periods.
  constexpr uint64_t kThreshold = 1024 * 1024;
  auto server = StreamServer::create(platform::SocketAddress::ipv4_loopback(0), kThreshold);
  ASSERT_TRUE(server.ok());
  StreamServer* stream = server->get();
  auto recorder = WorldRecorder::create(std::move(server).value(), WriterProfile::realtime());
  testing::SinkLog log;
  auto file = WorldRecorder::create(testing::logged_sink(log), WriterProfile::realtime());
  ASSERT_TRUE(recorder.ok() && file.ok());
  ImageDescriptor image = zeroed<ImageDescriptor>();
  image.format = ImageFormat_RawMonochromeU8;
  image.dimensions = {256, 256};
  int64_t f = 0;
  // A frame of calls with a large image, into both recorders.
  auto frame = [&] {
    for (WorldRecorder* r : {recorder->get(), file->get()}) {
      record_frame(*r, f, Ties::Twice);
      const std::vector<uint8_t> pixels(64 * 1024, static_cast<uint8_t>(f));
      EXPECT_TRUE(r->image(UserAtTime{kUser, f * kFrameStep}, image, pixels).ok());
      EXPECT_TRUE(r->handle_io().ok());
    }
    ++f;
  };
  {
    testing::RawReader stalled(stream->address(), 4096);
    ASSERT_TRUE(testing::eventually([&] {
      frame();
      return stream->has_client();
    }));
    while (stream->clients_left_behind() == 0) {
      ASSERT_LT(f, 2000) << "the stalled client is never disconnected";
      frame();
    }
    EXPECT_FALSE(stream->has_client());
    while (stalled.poll()) {
    }
    const Shown received = shown_at(*reader_of(stalled.bytes()), INT64_MAX);
    EXPECT_TRUE(received.errors.empty()) << received.errors[0];
  }
  frame();
  testing::RawReader next(stream->address());
  ASSERT_TRUE(testing::eventually([&] {
    EXPECT_TRUE((*recorder)->handle_io().ok());
    next.poll();
    return stream->has_client() && stream->unsent() == 0 && next.bytes().size() == stream->sent();
  }));
  EXPECT_GT(stream->backlog().cuts(), 0u);
  expect_same_newest_moment(next.bytes(), log.bytes, f - 1);
}

}  // namespace
}  // namespace tamsil
