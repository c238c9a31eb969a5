/*
 * Names the C types of the interface as template arguments and turns each into a TypeDescription
 * at run time. interface_type_descriptions holds the list, and describe_all expands it into one
 * type_description call per type. The list's order is the order of the returned vector, since
 * nothing here sorts, merges or filters.
 */
#include "describe/interface_types.hpp"

#include "describe/types.hpp"

namespace tamsil::describe {

namespace {

// The fold over the comma operator runs strictly from left to right, so the first type listed is
// the first element. A type listed twice would be described twice.
template <class... T>
std::vector<TypeDescription> describe_all() {
  std::vector<TypeDescription> all;
  // The pack's size is the exact number of entries, so the vector never has to grow and move
  // descriptions it already holds.
  all.reserve(sizeof...(T));
  (all.push_back(type_description<T>()), ...);
  return all;
}

}  // namespace

// Each call builds a new vector, which belongs to the caller.
std::vector<TypeDescription> interface_type_descriptions() {
  // A type gets an entry only by being named here; occurring as a field, element or parameter of a
  // listed type does not add one. A new type of the header therefore goes into this list at the
  // place it has there. The group comments only divide the list for the reader and have no effect
  // on the result.
  return describe_all<
      // Math, versions, errors and logging.
      Vector3f32, Point2f32, Point3f32, Quaternionf32, Matrix4f32, Rayf32, Version, ::Error,
      LogLevel, LoggerConfiguration, LogMessage, LogCallback,
      // Slices and options over primitives and vectors.
      Sliceu8, Sliceu32, Sliceu64, Slicei32, Slicei64, SliceVector3f32, SliceMuti64, Optionu32,
      // Tracks, selectors and recording information.
      TrackHandle, WellKnownType, Descriptor, WellKnownTypedTrack, TrackedWellKnownInfo,
      TrackedData, RecordingInformation, UserAtTime, UserInTimeRange,
      // Gaze records.
      EyeTrackerDeviceTimestamp, ConvergenceDistance, CombinedGaze, BinocularGaze, PositionGuide,
      PupilSizeAbsolute, BlinkStatePerEye, BlinkState, EntrancePupilData,
      // Scene records.
      CameraPose, StereoViews, StereoProjections, EntityFrameTransform, ObjectPose, ObjectMesh,
      InstanceLifetime, EntityLabelID, EntityLabel, ColliderType, ShapeType, Shape, ColliderShape,
      ColliderPose, ColorRGB, Gizmo3D,
      // Controllers, meshes, images and video.
      XRInputDevice, ControllerButtonState, ControllerPose, Mesh, ImageFormat, FrameDimension,
      ImageDescriptor, ImageData, VideoFormat, VideoTrack, FrameType, FrameMeta,
      VideoFrameDescriptor, VideoFrame,
      // Query results.
      SliceTrackedData, SliceWellKnownTypedTrack, SliceTrackedWellKnownInfo, SliceMesh,
      SliceEntityLabel, SliceInstanceLifetime, SliceObjectPose, SliceObjectMesh, SliceCameraPose,
      SliceStereoProjections, SliceStereoViews, SliceColliderShape, SliceColliderPose, SliceGizmo3D,
      SliceImageData, SliceControllerButtonState, SliceControllerPose, SliceVideoFrame,
      TimeValueCombinedGaze, TimeValueBinocularGaze, TimeValueEyeTrackerDeviceTimestamp,
      TimeValueConvergenceDistance, TimeValuePositionGuide, TimeValuePupilSizeAbsolute,
      TimeValueBlinkState, TimeValueEntrancePupilData, OptionBinocularGaze, OptionPupilSizeAbsolute,
      OptionConvergenceDistance, OptionEntrancePupilData, OptionTimeValueCombinedGaze,
      OptionTimeValueBinocularGaze, OptionTimeValueEyeTrackerDeviceTimestamp,
      OptionTimeValueConvergenceDistance, OptionTimeValuePositionGuide,
      OptionTimeValuePupilSizeAbsolute, OptionTimeValueBlinkState, OptionTimeValueEntrancePupilData,
      OptionVideoFrameDescriptor, OptionVideoFrame, TimesValuesInstanceLifetime,
      TimesValuesObjectPose, TimesValuesObjectMesh, TimesValuesu32, TimesValuesCameraPose,
      TimesValuesStereoProjections, TimesValuesStereoViews, TimesValuesColliderShape,
      TimesValuesColliderPose, TimesValuesGizmo3D,
      // View selectors, connection state, handles and callbacks.
      LookedAtWith, CoordinateSystem, ConnectionReadyState, WorldConnector, WorldReader, WorldView,
      WorldWriter, MultipleFiles, ErrorCallback, DataCallback>();
}

}  // namespace tamsil::describe
