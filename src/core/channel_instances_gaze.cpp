// The channel caches and queries of the gaze-ray, device-time and convergence channels.
#include "core/channel_instances.hpp"

namespace tamsil {

TAMSIL_CHANNEL_INSTANCES(, CombinedGaze);
TAMSIL_CHANNEL_INSTANCES(, BinocularGaze);
TAMSIL_CHANNEL_INSTANCES(, EyeTrackerDeviceTimestamp);
TAMSIL_CHANNEL_INSTANCES(, ConvergenceDistance);

}  // namespace tamsil
