// The channel caches and queries of the per-eye channels: position guide,
// pupil size, blink state and entrance pupil.
#include "core/channel_instances.hpp"

namespace tamsil {

TAMSIL_CHANNEL_INSTANCES(, PositionGuide);
TAMSIL_CHANNEL_INSTANCES(, PupilSizeAbsolute);
TAMSIL_CHANNEL_INSTANCES(, BlinkState);
TAMSIL_CHANNEL_INSTANCES(, EntrancePupilData);

}  // namespace tamsil
