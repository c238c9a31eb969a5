// The channel caches of the well-known and the video channels, and the two
// queries over them, are compiled once, in the channel_instances_*.cpp files,
// rather than in every file that uses them: the declarations below tell the
// compiler so. A file that includes this header and uses a cache of another
// record type compiles that one itself, as usual; one of the record types
// below that no instances file compiles fails at link time.
#pragma once

#include <cstdint>

#include "core/channel_cache_of.hpp"
#include "core/channel_queries.hpp"
#include "core/record_codecs.hpp"
#include "core/result_arena.hpp"
#include "stream/time_range.hpp"
#include "tamsil.h"

// The instances of record type Rec; `prefix` is `extern` for their
// declaration and empty for their definition.
#define TAMSIL_CHANNEL_INSTANCES(prefix, Rec)                                             \
  prefix template class Cache<RecordTraits<Rec>>;                                         \
  prefix template ChannelQueryResult<Rec> query_latest_per_track(                         \
      const Cache<RecordTraits<Rec>>&, ResultArena&, TimeRange, uint64_t);                \
  prefix template ArenaVector<int64_t> query_track_times(const Cache<RecordTraits<Rec>>&, \
                                                         ResultArena&, uint64_t)

namespace tamsil {

TAMSIL_CHANNEL_INSTANCES(extern, StereoViews);
TAMSIL_CHANNEL_INSTANCES(extern, CameraPose);
TAMSIL_CHANNEL_INSTANCES(extern, StereoProjections);
TAMSIL_CHANNEL_INSTANCES(extern, FrameNumber);
TAMSIL_CHANNEL_INSTANCES(extern, CombinedGaze);
TAMSIL_CHANNEL_INSTANCES(extern, BinocularGaze);
TAMSIL_CHANNEL_INSTANCES(extern, EyeTrackerDeviceTimestamp);
TAMSIL_CHANNEL_INSTANCES(extern, ConvergenceDistance);
TAMSIL_CHANNEL_INSTANCES(extern, PositionGuide);
TAMSIL_CHANNEL_INSTANCES(extern, PupilSizeAbsolute);
TAMSIL_CHANNEL_INSTANCES(extern, BlinkState);
TAMSIL_CHANNEL_INSTANCES(extern, EntrancePupilData);
TAMSIL_CHANNEL_INSTANCES(extern, EntityLabelID);
TAMSIL_CHANNEL_INSTANCES(extern, InstanceLifetime);
TAMSIL_CHANNEL_INSTANCES(extern, ObjectPose);
TAMSIL_CHANNEL_INSTANCES(extern, ObjectMesh);
TAMSIL_CHANNEL_INSTANCES(extern, MeshDataVorlin);
TAMSIL_CHANNEL_INSTANCES(extern, ColliderPose);
TAMSIL_CHANNEL_INSTANCES(extern, ColliderShape);
TAMSIL_CHANNEL_INSTANCES(extern, ImageDescriptor);
TAMSIL_CHANNEL_INSTANCES(extern, Gizmo3D);
TAMSIL_CHANNEL_INSTANCES(extern, ControllerButtonState);
TAMSIL_CHANNEL_INSTANCES(extern, ControllerPose);
TAMSIL_CHANNEL_INSTANCES(extern, VideoInitDescriptorVorlin);
TAMSIL_CHANNEL_INSTANCES(extern, VideoFrameDescriptorVorlin);

}  // namespace tamsil
