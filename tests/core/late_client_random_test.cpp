// A socket recorder under random sessions: small thresholds, small scene
// state bounds, payloads of every kind (some stored twice at one time), a
// video track, and clients over loopback that join, stall, leave and
// reconnect at random. Every stream a client receives reads, its samples
// find their payloads, and while the scene state dropped nothing it shows at
// its newest moment what a file of the same calls shows; the streams a late
// client would receive at random moments are checked alike. Seeded, so that
// a failure repeats.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/record_test_util.hpp"
#include "core/support/shown_scene.hpp"
#include "core/support/sink_log.hpp"
#include "core/view_core.hpp"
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

class RandomSession {
 public:
  explicit RandomSession(uint32_t seed) : random_(seed) {}

  // One frame of calls into both recorders.
  void record_frame(WorldRecorder& stream, WorldRecorder& file) {
    const int64_t f = frame_++;
    const int64_t t = f * kFrameStep;
    const UserAtTime at{kUser, t};
    std::vector<std::function<Status(WorldRecorder&)>> calls;
    if (f == 0) {
      calls.push_back([t](WorldRecorder& r) {
        return r.video_frame(kUser, testing::video_frame(FrameType_Init, 0, t),
                             std::vector<uint8_t>{'I', 'N', 'I', 'T'});
      });
    }
    // Labels, images and meshes come now and then twice at one time (the
    // later one answers), each with its own payload.
    const auto twice = [&] { return chance(0.4) ? 2 : 1; };
    if (chance(0.15)) {
      const uint64_t entity = 101 + pick(4);
      for (int n = twice(); n > 0; --n) {
        std::vector<uint8_t> label(1 + pick(20), static_cast<uint8_t>('a' + pick(26)));
        label.push_back(0);
        calls.push_back([=](WorldRecorder& r) { return r.entity_label(at, entity, label); });
      }
    }
    if (chance(0.05) || f == 0) {
      ColliderShape shape = zeroed<ColliderShape>();
      shape.collider_id = 1 + pick(3);
      shape.object_id = 100 + shape.collider_id;
      shape.collider_type = ColliderType_Physical;
      shape.shape.shape_type = ShapeType_AABB;
      shape.shape.points[1] = {1.0f + static_cast<float>(pick(4)), 2, 2};
      calls.push_back([=](WorldRecorder& r) { return r.record(at, shape); });
    }
    if (chance(0.2)) {
      ColliderPose pose = zeroed<ColliderPose>();
      pose.collider_id = 1 + pick(3);
      Matrix4f32& m = pose.frame_transform.local_to_world_matrix;
      m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
      m.m[12] = static_cast<float>(pick(9)) - 4.0f;
      m.m[14] = 10.0f;
      calls.push_back([=](WorldRecorder& r) { return r.record(at, pose); });
    }
    if (chance(0.05)) {
      ImageDescriptor image = zeroed<ImageDescriptor>();
      image.format = ImageFormat_RawMonochromeU8;
      image.dimensions = {16, 16};
      for (int n = twice(); n > 0; --n) {
        const std::vector<uint8_t> pixels(1 + pick(3000), static_cast<uint8_t>(f + n));
        calls.push_back([=](WorldRecorder& r) { return r.image(at, image, pixels); });
      }
    }
    if (chance(0.05)) {
      const uint64_t mesh = 5 + pick(2);
      for (int n = twice(); n > 0; --n) {
        const std::vector<Vector3f32> vertices(1 + pick(20), Vector3f32{1, 2, 3});
        const std::vector<int32_t> indices(3 * n, 0);
        calls.push_back(
            [=](WorldRecorder& r) { return r.mesh_data(at, mesh, vertices, indices); });
      }
    }
    Matrix4f32 camera = zeroed<Matrix4f32>();
    camera.m[0] = camera.m[5] = camera.m[10] = camera.m[15] = 1.0f;
    const Rayf32 ray{{static_cast<float>(pick(9)) - 4.0f, 0, 0}, {0, 0, 1}};
    const auto frame_number = static_cast<uint32_t>(f);
    calls.push_back([=](WorldRecorder& r) { return r.record(at, CameraPose{camera}); });
    calls.push_back([=](WorldRecorder& r) { return r.record(at, BinocularGaze{ray, ray}); });
    calls.push_back([=](WorldRecorder& r) { return r.record(at, FrameNumber{frame_number}); });
    // A key frame stands alone at its time (a frame names the one it
    // depends on by its time); other times may have two frames.
    const bool key = f == 0 || chance(0.15);
    for (int n = key ? 1 : twice(); n > 0; --n) {
      const uint32_t id = ++frame_id_;
      if (key) key_frame_ = id;
      const uint32_t depends = key_frame_;
      const std::vector<uint8_t> packet(1 + pick(300), static_cast<uint8_t>(id));
      calls.push_back([=](WorldRecorder& r) {
        return r.video_frame(kUser,
                             key ? testing::video_frame(FrameType_KeyFrame, id, t)
                                 : testing::video_frame(FrameType_DependsOnPrior, id, t, depends),
                             packet);
      });
    }
    for (const auto& call : calls) {
      EXPECT_TRUE(call(stream).ok());
      EXPECT_TRUE(call(file).ok());
    }
  }

  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  uint64_t pick(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;
  int64_t frame_ = 0;
  uint32_t frame_id_ = 0;
  uint32_t key_frame_ = 1;
};

struct Tally {
  size_t streams = 0;
  size_t compared = 0;  // whole streams compared with the file
  size_t evicted = 0;   // streams taken after the scene state dropped some
  size_t waiting = 0;   // streams whose state held payloads of samples kept
};

// Checks a stream a client received: it reads, its queries report nothing
// (every sample finds a payload of its length), and the video reads from its
// first key frame on (unless the scene state dropped the Init packet). While
// the scene state had dropped nothing (`state_whole`), a whole stream (one
// that holds everything written when it was taken) also shows at its newest
// moment what the file shows, so each sample read its own payload.
void check_stream(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& file, bool whole,
                  bool state_whole, Tally& tally) {
  ++tally.streams;
  std::unique_ptr<ReaderCore> stream = reader_of(bytes);
  const Shown newest = shown_at(*stream, INT64_MAX);
  ASSERT_TRUE(newest.errors.empty()) << newest.errors[0];
  if (!newest.frame_number) return;  // no frame received yet
  const int64_t last = *newest.frame_number;
  const Shown seen = shown_at(*stream, last * kFrameStep);
  ASSERT_TRUE(seen.errors.empty()) << seen.errors[0];
  int64_t first_key = -1;
  for (int64_t f = std::max<int64_t>(0, last - 30); (state_whole || !newest.init_packet.empty()) && f <= last;
       ++f) {
    const auto frames = video_at(*stream, f * kFrameStep);
    if (first_key < 0 && testing::key_frame_at(*stream, f * kFrameStep)) first_key = f;
    if (first_key >= 0) {
      ASSERT_FALSE(frames.empty()) << "video frame " << f;
    }
  }
  if (!whole || !state_whole) return;
  ++tally.compared;
  std::unique_ptr<ReaderCore> from_file = reader_of(file);
  const Shown expected = shown_at(*from_file, last * kFrameStep);
  if (seen != expected) {
    SCOPED_TRACE(::testing::Message() << "at frame " << last);
    testing::expect_same_scene(seen, expected);
    return;
  }
  if (first_key >= 0) {
    for (int64_t f = first_key; f <= last; ++f) {
      ASSERT_EQ(video_at(*stream, f * kFrameStep), video_at(*from_file, f * kFrameStep))
          << "video frame " << f;
    }
  }
}

void run_session(uint32_t seed, Tally& tally) {
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  RandomSession session(seed);
  const uint64_t threshold = 1024 + session.pick(12 * 1024);
  // A bound that drops states (above the most one frame's payloads take, so
  // that the payloads waiting for their samples stay), or the default.
  const uint64_t scene_bound =
      session.chance(0.5) ? 7 * 1024 + session.pick(4 * 1024) : SceneState::kDefaultBound;
  auto server = StreamServer::create(platform::SocketAddress::ipv4_loopback(0), threshold, {},
                                     scene_bound);
  ASSERT_TRUE(server.ok());
  StreamServer* streamed = server->get();
  auto stream = WorldRecorder::create(std::move(server).value(), WriterProfile::realtime());
  testing::SinkLog log;
  auto file = WorldRecorder::create(testing::logged_sink(log), WriterProfile::realtime());
  ASSERT_TRUE(stream.ok() && file.ok());
  auto check = [&](const std::vector<uint8_t>& bytes, bool whole) {
    const SceneState& scene = streamed->backlog().scene();
    if (scene.evicted() > 0) ++tally.evicted;
    if (scene.waiting() > 0) ++tally.waiting;
    check_stream(bytes, log.bytes, whole, scene.evicted() == 0, tally);
  };
  std::unique_ptr<testing::RawReader> client;
  auto finish_client = [&] {
    if (!client) return;
    client->poll();
    check(client->bytes(), false);
    client.reset();
  };
  for (int frame = 0; frame < 120; ++frame) {
    session.record_frame(**stream, **file);
    if (session.chance(0.7)) {
      ASSERT_TRUE((*stream)->handle_io().ok());
      ASSERT_TRUE((*file)->handle_io().ok());
    }
    if (session.chance(0.25)) {
      // What a client connecting now would receive.
      check(streamed->backlog().stream_for_new_client(), true);
    }
    if (session.chance(0.12)) {
      // A client joins (replacing the current one) or reconnects.
      finish_client();
      // The stream's handle_io below writes what is pending: the file's too.
      ASSERT_TRUE((*file)->handle_io().ok());
      const uint64_t accepted = streamed->clients_accepted();
      client =
          std::make_unique<testing::RawReader>(streamed->address(), session.chance(0.3) ? 4096 : 0);
      ASSERT_TRUE(testing::eventually([&] {
        EXPECT_TRUE((*stream)->handle_io().ok());
        return streamed->clients_accepted() > accepted;
      }));
    } else if (client && session.chance(0.08)) {
      finish_client();  // it leaves
    } else if (client && session.chance(0.6)) {
      client->poll();  // it reads a little; otherwise it stalls
    }
    if (client && streamed->has_client() && session.chance(0.1)) {
      // It catches up with everything written, and is checked whole.
      ASSERT_TRUE((*file)->handle_io().ok());
      ASSERT_TRUE(testing::eventually([&] {
        EXPECT_TRUE((*stream)->handle_io().ok());
        client->poll();
        return !streamed->has_client() ||
               (streamed->unsent() == 0 && client->bytes().size() == streamed->sent() &&
                streamed->backlog().in_progress() == 0);
      }));
      if (streamed->has_client()) check(client->bytes(), true);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  finish_client();
  ASSERT_FALSE(streamed->broken());
}

TEST(LateClientRandomTest, EveryStreamAClientReceivesIsUsable) {
  Tally tally;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    run_session(seed, tally);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(tally.streams, 1000u);
  EXPECT_GT(tally.compared, 500u);
  EXPECT_GT(tally.evicted, 200u);
  EXPECT_GT(tally.waiting, 10u);
  RecordProperty("streams", static_cast<int>(tally.streams));
  RecordProperty("compared", static_cast<int>(tally.compared));
  RecordProperty("evicted", static_cast<int>(tally.evicted));
  RecordProperty("waiting", static_cast<int>(tally.waiting));
}

}  // namespace
}  // namespace tamsil
