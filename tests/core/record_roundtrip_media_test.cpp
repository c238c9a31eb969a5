// The round trip of the records of the collider-shape, image, gizmo and video channels.
#include "core/record_roundtrip_cases.hpp"

namespace tamsil {
namespace {

using MediaRecords = ::testing::Types<ColliderShape, ImageDescriptor, Gizmo3D,
                                      VideoInitDescriptorVorlin, VideoFrameDescriptorVorlin>;
INSTANTIATE_TYPED_TEST_SUITE_P(Media, RecordRoundTrip, MediaRecords);

}  // namespace
}  // namespace tamsil
