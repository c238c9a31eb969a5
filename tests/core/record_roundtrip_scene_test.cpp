// The round trip of the records of the label, lifetime, object and collider-pose channels.
#include "core/record_roundtrip_cases.hpp"

namespace tamsil {
namespace {

using SceneRecords = ::testing::Types<EntityLabelID, InstanceLifetime, ObjectPose, ObjectMesh,
                                      MeshDataVorlin, ColliderPose>;
INSTANTIATE_TYPED_TEST_SUITE_P(Scene, RecordRoundTrip, SceneRecords);

}  // namespace
}  // namespace tamsil
