// The channel caches and queries of the label, lifetime, object, mesh and collider-pose channels.
#include "core/channel_instances.hpp"

namespace tamsil {

TAMSIL_CHANNEL_INSTANCES(, EntityLabelID);
TAMSIL_CHANNEL_INSTANCES(, InstanceLifetime);
TAMSIL_CHANNEL_INSTANCES(, ObjectPose);
TAMSIL_CHANNEL_INSTANCES(, ObjectMesh);
TAMSIL_CHANNEL_INSTANCES(, MeshDataVorlin);
TAMSIL_CHANNEL_INSTANCES(, ColliderPose);

}  // namespace tamsil
