// The channel caches and queries of the headset, frame-number and controller channels.
#include "core/channel_instances.hpp"

namespace tamsil {

TAMSIL_CHANNEL_INSTANCES(, StereoViews);
TAMSIL_CHANNEL_INSTANCES(, CameraPose);
TAMSIL_CHANNEL_INSTANCES(, StereoProjections);
TAMSIL_CHANNEL_INSTANCES(, FrameNumber);
TAMSIL_CHANNEL_INSTANCES(, ControllerButtonState);
TAMSIL_CHANNEL_INSTANCES(, ControllerPose);

}  // namespace tamsil
