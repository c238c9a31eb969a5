// The round trip of the records of the camera, view, frame-number and controller channels.
#include "core/record_roundtrip_cases.hpp"

namespace tamsil {
namespace {

using ViewRecords = ::testing::Types<StereoViews, CameraPose, StereoProjections, FrameNumber,
                                     ControllerButtonState, ControllerPose>;
INSTANTIATE_TYPED_TEST_SUITE_P(View, RecordRoundTrip, ViewRecords);

// Which record types are stored as their own bytes, for every channel.
TEST(RecordStoredAsIs, OnlyRecordsWithoutPaddingOrCodedFields) {
  EXPECT_TRUE(kStoredAsIs<FrameNumber>);
  EXPECT_TRUE(kStoredAsIs<StereoProjections>);
  EXPECT_TRUE(kStoredAsIs<StereoViews>);
  EXPECT_TRUE(kStoredAsIs<CameraPose>);
  EXPECT_TRUE(kStoredAsIs<BinocularGaze>);
  EXPECT_TRUE(kStoredAsIs<CombinedGaze>);
  EXPECT_TRUE(kStoredAsIs<EyeTrackerDeviceTimestamp>);
  EXPECT_TRUE(kStoredAsIs<ConvergenceDistance>);
  EXPECT_TRUE(kStoredAsIs<PositionGuide>);
  EXPECT_TRUE(kStoredAsIs<PupilSizeAbsolute>);
  EXPECT_TRUE(kStoredAsIs<EntrancePupilData>);
  EXPECT_TRUE(kStoredAsIs<ObjectPose>);
  EXPECT_TRUE(kStoredAsIs<ObjectMesh>);
  EXPECT_TRUE(kStoredAsIs<MeshDataVorlin>);
  EXPECT_TRUE(kStoredAsIs<ColliderPose>);
  // Enumerations, booleans, options, padding or a stored order of its own.
  EXPECT_FALSE(kStoredAsIs<BlinkState>);
  EXPECT_FALSE(kStoredAsIs<InstanceLifetime>);
  EXPECT_FALSE(kStoredAsIs<ColliderShape>);
  EXPECT_FALSE(kStoredAsIs<Gizmo3D>);
  EXPECT_FALSE(kStoredAsIs<ImageDescriptor>);
  EXPECT_FALSE(kStoredAsIs<EntityLabelID>);
  EXPECT_FALSE(kStoredAsIs<ControllerButtonState>);
  EXPECT_FALSE(kStoredAsIs<ControllerPose>);
  EXPECT_FALSE(kStoredAsIs<VideoInitDescriptorVorlin>);
  EXPECT_FALSE(kStoredAsIs<VideoFrameDescriptorVorlin>);
}

}  // namespace
}  // namespace tamsil
