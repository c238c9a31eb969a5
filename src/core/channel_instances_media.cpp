// The channel caches and queries of the collider-shape, image, gizmo and video channels.
#include "core/channel_instances.hpp"

namespace tamsil {

TAMSIL_CHANNEL_INSTANCES(, ColliderShape);
TAMSIL_CHANNEL_INSTANCES(, ImageDescriptor);
TAMSIL_CHANNEL_INSTANCES(, Gizmo3D);
TAMSIL_CHANNEL_INSTANCES(, VideoInitDescriptorVorlin);
TAMSIL_CHANNEL_INSTANCES(, VideoFrameDescriptorVorlin);

}  // namespace tamsil
