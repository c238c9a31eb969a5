// The channels of a recording, in the order in which the recorder builds its
// channel writers: the 23 well-known channels, then the two video channels.
// The value of a ChannelId is its row in the channel table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tamsil {

enum class ChannelId : uint8_t {
  FrameNumber,              // (frame, number)
  HeadsetProjections,       // (headset, projections)
  HeadsetViews,             // (headset, views)
  CameraPose,               // (camera, pose)
  GazeBinocular,            // (gaze, binocular)
  GazeCombined,             // (gaze, combined)
  GazeDeviceTime,           // (gaze, device_time)
  GazeConvergenceDistance,  // (gaze, convergence_distance)
  GazePositionGuide,        // (gaze, position_guide)
  GazePupilSize,            // (gaze, pupil_size_abs)
  GazeBlinkState,           // (gaze, blink_state)
  GazeEntrancePupil,        // (gaze, entrance_pupil)
  InstanceLifetime,         // (instance, lifetime)
  ObjectPose,               // (object, pose)
  ObjectMesh,               // (object, mesh)
  MeshData,                 // (mesh, data)
  ColliderGeometry,         // (collider, geometry)
  ColliderPose,             // (collider, pose)
  Gizmo3D,                  // (gizmo, 3d)
  ImageFrame,               // (image, frame)
  EntityLabel,              // (entity, label)
  InputButtonState,         // (input, button_state)
  InputPose,                // (input, pose)
  VideoInit,                // (video, init)
  VideoFrame,               // (video, frame)
};

inline constexpr size_t kWellKnownChannelCount = 23;
inline constexpr size_t kChannelCount = 25;

constexpr size_t index_of(ChannelId id) { return static_cast<size_t>(id); }

}  // namespace tamsil
