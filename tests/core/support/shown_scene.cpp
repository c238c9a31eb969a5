/*
 * Gathers the answers of many queries at one moment into a plain Shown value, so that two readers
 * can be compared. reader_of builds a reader from bytes, shown_at queries it, and
 * expect_same_scene compares two results; video_at and key_frame_at ask about the video alone.
 * Results are copied out of the arena, which ends with the function that made it.
 */
#include "core/support/shown_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/support/session.hpp"
#include "core/view_core.hpp"

namespace tamsil::testing {

// Compares each field separately so that a failure names the one that differs. A field added to
// Shown needs a line here, while its defaulted operator== picks it up by itself.
void expect_same_scene(const Shown& seen, const Shown& expected) {
  EXPECT_EQ(seen.errors, expected.errors);
  EXPECT_EQ(seen.labels, expected.labels);
  EXPECT_EQ(seen.colliders, expected.colliders);
  EXPECT_EQ(seen.looked_at, expected.looked_at);
  EXPECT_EQ(seen.frame_number, expected.frame_number);
  EXPECT_EQ(seen.meshes, expected.meshes);
  EXPECT_EQ(seen.images, expected.images);
  EXPECT_EQ(seen.init_packet, expected.init_packet);
}

Shown shown_at(ReaderCore& reader, int64_t time) {
  Shown shown;
  // Errors become part of the result instead of failing the test, so two readers that fail alike
  // still compare equal.
  const ErrorReport report = [&](const Error& error) { shown.errors.push_back(error.render()); };
  ResultArena arena(1 << 20);
  ViewCore view(kShownUser);
  view.scrub_to(arena, reader, time, report);
  for (const ViewLabel& label : view.entity_labels())
    shown.labels.emplace_back(label.entity, label.label);
  for (const ColliderPose& pose : view.collider_poses(arena)) {
    const float* m = pose.frame_transform.local_to_world_matrix.m;
    shown.colliders.emplace_back(pose.collider_id, std::vector<float>(m, m + 16));
  }
  for (uint64_t id : view.looked_at(arena, LookedAtWith_EitherEye)) shown.looked_at.push_back(id);
  shown.frame_number = view.frame_number();
  const TimeRange range{INT64_MIN, time};
  for (const MeshElement& mesh : reader.latest_meshes(arena, kShownUser, range, report)) {
    // Only the vertex count is kept, so meshes of equal size with different vertices compare
    // equal.
    shown.meshes.emplace_back(mesh.mesh_id, mesh.vertices.size());
  }
  for (const ImageElement& image : reader.image(arena, kShownUser, range, 0, report)) {
    shown.images.emplace_back(image.data.begin(), image.data.end());
  }
  // There are three outcomes: an error is added to errors, a packet is copied, and a success
  // without a packet leaves init_packet empty.
  auto init = reader.video_frame_init_packet(arena, kShownUser, VideoTrack_RenderedGame);
  if (!init.ok()) {
    shown.errors.push_back(init.error().render());
  } else if (init->has_value()) {
    shown.init_packet.assign((*init)->data.begin(), (*init)->data.end());
  }
  // Sorting makes the comparison independent of the order in which these queries list their
  // results. Images and errors keep their order, so there a different order counts as a
  // difference.
  std::sort(shown.labels.begin(), shown.labels.end());
  std::sort(shown.colliders.begin(), shown.colliders.end());
  std::sort(shown.looked_at.begin(), shown.looked_at.end());
  std::sort(shown.meshes.begin(), shown.meshes.end());
  return shown;
}

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> video_at(ReaderCore& reader, int64_t time) {
  ResultArena arena(1 << 20);
  auto frames = reader.video_frames(arena, UserAtTime{kShownUser, time}, VideoTrack_RenderedGame);
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
  if (!frames.ok()) return out;
  for (const VideoFrameBytes& frame : *frames) {
    out.emplace_back(frame.meta.common_meta.frame_id,
                     std::vector<uint8_t>(frame.data.begin(), frame.data.end()));
  }
  return out;
}

bool key_frame_at(const ReaderCore& reader, int64_t time) {
  const std::optional<VideoFrameDescriptor> meta =
      reader.video_frames_meta(UserAtTime{kShownUser, time}, VideoTrack_RenderedGame);
  // The time must match exactly: a key frame rendered at 100 does not count for time 150.
  return meta && meta->common_meta.rendered_time == time &&
         meta->common_meta.frame_type == FrameType_KeyFrame;
}

std::unique_ptr<ReaderCore> reader_of(const std::vector<uint8_t>& bytes) {
  auto reader = std::make_unique<ReaderCore>(testing::replay_of(bytes));
  const Status read = reader->read_incremental();
  // The text after << is evaluated only when the check fails, so error() is not called on a good
  // status.
  EXPECT_TRUE(read.ok()) << read.error().render();
  return reader;
}

}  // namespace tamsil::testing
