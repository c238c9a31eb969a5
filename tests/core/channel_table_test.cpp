// The channel table: the stored names and slots that recordings depend on,
// exact name matching, and which track a record belongs to.
#include "core/channel_table.hpp"

#include <gtest/gtest.h>

#include "common/fault.hpp"
#include "core/record_test_util.hpp"

namespace tamsil {
namespace {

TEST(ChannelTable, NamesSlotsAndTrackedDataInRecorderOrder) {
  // tracked_data is optional; -1 can stand for its absence because the numbers in use start at 0.
  constexpr int kNone = -1;
  const struct {
    const char* cls;
    const char* prop;
    uint16_t slot;
    int tracked;
  } expected[] = {
      {"frame", "number", 4, 3},
      {"headset", "projections", 128, 2},
      {"headset", "views", 128, 1},
      {"camera", "pose", 64, 0},
      {"gaze", "binocular", 48, 6},
      {"gaze", "combined", 24, 5},
      {"gaze", "device_time", 8, 4},
      {"gaze", "convergence_distance", 4, 7},
      {"gaze", "position_guide", 16, 8},
      {"gaze", "pupil_size_abs", 8, 9},
      {"gaze", "blink_state", 8, 10},
      {"gaze", "entrance_pupil", 24, 11},
      {"instance", "lifetime", 16, kNone},
      {"object", "pose", 72, 12},
      {"object", "mesh", 16, 13},
      {"mesh", "data", 16, 13},
      {"collider", "geometry", 64, kNone},
      {"collider", "pose", 72, 14},
      {"gizmo", "3d", 120, 16},
      {"image", "frame", 20, 15},
      {"entity", "label", 16, kNone},
      {"input", "button_state", 16, 19},
      {"input", "pose", 68, 18},
      {"video", "init", 20, 17},
      {"video", "frame", 40, 17},
  };
  // Row i of one table is compared with row i of the other, so the sizes must agree before the
  // loop indexes both.
  ASSERT_EQ(std::size(expected), kChannels.size());
  for (size_t i = 0; i < kChannels.size(); ++i) {
    const Channel& c = kChannels[i];
    EXPECT_EQ(c.cls, expected[i].cls) << i;
    EXPECT_EQ(c.prop, expected[i].prop) << i;
    EXPECT_EQ(c.slot, expected[i].slot) << c.cls << "/" << c.prop;
    // The numbers need not be unique: object/mesh and mesh/data share 13, and the two video
    // channels share 17.
    EXPECT_EQ(c.tracked_data ? static_cast<int>(*c.tracked_data) : kNone, expected[i].tracked)
        << c.cls << "/" << c.prop;
  }
  // The 25 rows split in two: the first 23 end with input/pose, and the video pair follows.
  // Inserting a channel or moving one across that border changes these checks.
  EXPECT_EQ(well_known_channels().size(), 23u);
  EXPECT_EQ(well_known_channels().back().id, ChannelId::InputPose);
  EXPECT_EQ(video_channels().front().id, ChannelId::VideoInit);
}

TEST(ChannelTable, NamesAreIdentifiersOfAtMost32Bytes) {
  const auto is_identifier = [](std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    for (char ch : name) {
      // A leading digit is allowed, which the property name 3d needs. Capitals are refused.
      if (!((ch >= '0' && ch <= '9') || ch == '_' || (ch >= 'a' && ch <= 'z'))) return false;
    }
    return true;
  };
  for (const Channel& c : kChannels) {
    EXPECT_TRUE(is_identifier(c.cls)) << c.cls;
    EXPECT_TRUE(is_identifier(c.prop)) << c.prop;
  }
}

TEST(ChannelTable, FindsChannelsByExactNames) {
  const Channel* combined = find_channel("gaze", "combined");
  // ASSERT, since a null result would be dereferenced on the next line.
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(combined->id, ChannelId::GazeCombined);
  // frame is a property of both video and image, so the class has to take part in the match.
  ASSERT_NE(find_channel("video", "frame"), nullptr);
  EXPECT_EQ(find_channel("video", "frame")->id, ChannelId::VideoFrame);
  ASSERT_NE(find_channel("image", "frame"), nullptr);
  EXPECT_EQ(find_channel("image", "frame")->id, ChannelId::ImageFrame);

  EXPECT_EQ(find_channel("gaze", "Combined"), nullptr);
  EXPECT_EQ(find_channel("gaze", "combine"), nullptr);
  // The explicit length 9 keeps the trailing NUL in the view. A comparison that stopped at the NUL
  // would wrongly find gaze/combined.
  EXPECT_EQ(find_channel("gaze", std::string_view("combined\0", 9)), nullptr);
  EXPECT_EQ(find_channel("combined", "gaze"), nullptr);
  EXPECT_EQ(find_channel("", ""), nullptr);
}

TEST(ChannelTable, RecordsPickTheirTrackWithinAUser) {
  ObjectPose pose = testing::zeroed<ObjectPose>();
  pose.object_id = 77;
  EXPECT_EQ(track_entity_id(pose), 77u);

  // Two colliders of one object keep their own geometry tracks.
  ColliderShape first = testing::zeroed<ColliderShape>();
  first.collider_id = 11;
  first.object_id = 3;
  ColliderShape second = first;
  // Same object 3, different collider: the ids 11 and 12 come from collider_id, so object_id does
  // not decide the track.
  second.collider_id = 12;
  EXPECT_EQ(track_entity_id(first), 11u);
  EXPECT_EQ(track_entity_id(second), 12u);
  ColliderPose collider_pose = testing::zeroed<ColliderPose>();
  // The pose gives the same id as the second shape, so a collider's geometry and pose are found
  // under one entity id.
  collider_pose.collider_id = 12;
  EXPECT_EQ(track_entity_id(collider_pose), 12u);

  ImageDescriptor image = testing::zeroed<ImageDescriptor>();
  image.track = 3;
  image.format = ImageFormat_RawMonochromeU8;
  EXPECT_EQ(track_entity_id(image), 3u);

  ControllerPose left = testing::zeroed<ControllerPose>();
  left.device = XRInputDevice_Left;
  ControllerPose right = left;
  right.device = XRInputDevice_Right;
  ControllerButtonState buttons = testing::zeroed<ControllerButtonState>();
  buttons.device = XRInputDevice_Left;
  // The device value is the id: 1 for left, 2 for right. Poses and buttons of the left controller
  // agree on 1, though they are stored in different channels.
  EXPECT_EQ(track_entity_id(left), 1u);
  EXPECT_EQ(track_entity_id(right), 2u);
  EXPECT_EQ(track_entity_id(buttons), 1u);

  // The largest 64-bit id comes back whole, so no value is reserved or cut off, and the second
  // field, 5, plays no part.
  EXPECT_EQ(track_entity_id(EntityLabelID{0xFFFFFFFFFFFFFFFF, 5}), 0xFFFFFFFFFFFFFFFFu);
  EXPECT_EQ(track_entity_id(MeshDataVorlin{5, 1, 2}), 5u);
  EXPECT_EQ(track_entity_id(ObjectMesh{8, 9}), 8u);
  EXPECT_EQ(track_entity_id(InstanceLifetime{6, 1}), 6u);
  Gizmo3D gizmo = testing::zeroed<Gizmo3D>();
  gizmo.gizmo_id = 4;
  EXPECT_EQ(track_entity_id(gizmo), 4u);

  CombinedGaze gaze = testing::zeroed<CombinedGaze>();
  // A nonzero field shows that the content does not reach the key: records without an entity give
  // 0, as FrameNumber 12 does too.
  gaze.gaze.origin.x = 1.0f;
  EXPECT_EQ(track_entity_id(gaze), 0u);
  EXPECT_EQ(track_entity_id(FrameNumber{12}), 0u);
}

TEST(ChannelTable, VideoTracksAreNotKeyedByTheirRecords) {
  VideoInitDescriptorVorlin init = testing::zeroed<VideoInitDescriptorVorlin>();
  // The call throws instead of returning 0, because 0 is a valid key, the one gaze and frame
  // records use.
  EXPECT_THROW((void)track_entity_id(init), InternalFault);
}

}  // namespace
}  // namespace tamsil
