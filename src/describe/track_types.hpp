// Rows of the selectors, the track types, the recording information and the
// two enumerations that choose eye and coordinate system for gaze queries.
#pragma once

#include "describe/common_types.hpp"
#include "describe/rows.hpp"
#include "describe/texts.hpp"

namespace tamsil::describe {

// The only structure of the interface whose own fields are private.
TAMSIL_DESCRIBE_STRUCT(TrackHandle, kEmptyNamespace, text::kTrackHandle,
                       TAMSIL_PRIVATE_FIELD(size_of, text::kTrackHandleSizeOf),
                       TAMSIL_PRIVATE_FIELD(_unused1, text::kTrackHandleUnused),
                       TAMSIL_PRIVATE_FIELD(_unused2, text::kTrackHandleUnused),
                       TAMSIL_PRIVATE_FIELD(id, text::kTrackHandleId));

// The variants enter the record in the order of these rows, and comparison walks that list element
// by element. Swapping Unknown and F32 would give a record unequal to the former one, even with
// the same numbers in C.
TAMSIL_DESCRIBE_ENUM(WellKnownType, kEmptyNamespace, text::kWellKnownType,
                     TAMSIL_VARIANT(WellKnownType, Unknown, text::kWellKnownTypeUnknown),
                     TAMSIL_VARIANT(WellKnownType, F32, text::kWellKnownTypeF32));

// The rows follow the C layout, as StructRecord asks of its fields, so a row moves only when the C
// member moves. Names, order and texts all take part in equality.
TAMSIL_DESCRIBE_STRUCT(Descriptor, kEmptyNamespace, text::kDescriptor,
                       TAMSIL_FIELD(cls, text::kDescriptorCls),
                       TAMSIL_FIELD(prop, text::kDescriptorProp),
                       TAMSIL_FIELD(entity_id, text::kDescriptorEntityId),
                       TAMSIL_FIELD(user, text::kDescriptorUser),
                       TAMSIL_FIELD(len, text::kDescriptorLen),
                       TAMSIL_FIELD(well_known_type, text::kDescriptorWellKnownType));

// A row gives a member's name and text but no type. The FieldDescription made from it holds the
// whole description of the member's type, so changing the rows of a nested type also changes the
// record of this structure.
TAMSIL_DESCRIBE_STRUCT(WellKnownTypedTrack, kEmptyNamespace, text::kWellKnownTypedTrack,
                       TAMSIL_FIELD(track_handle, text::kWellKnownTypedTrackTrackHandle),
                       TAMSIL_FIELD(track_type, text::kWellKnownTypedTrackTrackType));

// cls, prop and user occur in Descriptor too, but each structure names its own text constants. The
// third member is entity here and entity_id there, so a lookup by field name has to tell them
// apart.
TAMSIL_DESCRIBE_STRUCT(TrackedWellKnownInfo, kEmptyNamespace, text::kTrackedWellKnownInfo,
                       TAMSIL_FIELD(cls, text::kTrackedWellKnownInfoCls),
                       TAMSIL_FIELD(prop, text::kTrackedWellKnownInfoProp),
                       TAMSIL_FIELD(entity, text::kTrackedWellKnownInfoEntity),
                       TAMSIL_FIELD(user, text::kTrackedWellKnownInfoUser));

// Where a row is added decides how the new record sorts against the old. With ControllerButtons
// left out, the 19 remaining rows are a prefix of these 20 and sort first. With FrameNumber left
// out, the fourth elements are compared instead: "GazeDeviceTime" against "FrameNumber", so the
// shorter list sorts last.
TAMSIL_DESCRIBE_ENUM(
    TrackedData, kEmptyNamespace, text::kTrackedData,
    TAMSIL_VARIANT(TrackedData, CameraPose, text::kTrackedDataCameraPose),
    TAMSIL_VARIANT(TrackedData, StereoViews, text::kTrackedDataStereoViews),
    TAMSIL_VARIANT(TrackedData, StereoProjections, text::kTrackedDataStereoProjections),
    TAMSIL_VARIANT(TrackedData, FrameNumber, text::kTrackedDataFrameNumber),
    TAMSIL_VARIANT(TrackedData, GazeDeviceTime, text::kTrackedDataGazeDeviceTime),
    TAMSIL_VARIANT(TrackedData, GazeCombined, text::kTrackedDataGazeCombined),
    TAMSIL_VARIANT(TrackedData, GazeBinocular, text::kTrackedDataGazeBinocular),
    TAMSIL_VARIANT(TrackedData, GazeConvergenceDistance, text::kTrackedDataGazeConvergenceDistance),
    TAMSIL_VARIANT(TrackedData, GazePositionGuide, text::kTrackedDataGazePositionGuide),
    TAMSIL_VARIANT(TrackedData, GazePupilSize, text::kTrackedDataGazePupilSize),
    TAMSIL_VARIANT(TrackedData, GazeBlinkState, text::kTrackedDataGazeBlinkState),
    TAMSIL_VARIANT(TrackedData, GazeEntrancePupil, text::kTrackedDataGazeEntrancePupil),
    TAMSIL_VARIANT(TrackedData, Objects, text::kTrackedDataObjects),
    TAMSIL_VARIANT(TrackedData, Meshes, text::kTrackedDataMeshes),
    TAMSIL_VARIANT(TrackedData, Colliders, text::kTrackedDataColliders),
    TAMSIL_VARIANT(TrackedData, Images, text::kTrackedDataImages),
    TAMSIL_VARIANT(TrackedData, Gizmos, text::kTrackedDataGizmos),
    TAMSIL_VARIANT(TrackedData, Videos, text::kTrackedDataVideos),
    TAMSIL_VARIANT(TrackedData, ControllerPose, text::kTrackedDataControllerPose),
    TAMSIL_VARIANT(TrackedData, ControllerButtons, text::kTrackedDataControllerButtons));

// duration is a member of its own beside first and last; nothing here ties the three together.
TAMSIL_DESCRIBE_STRUCT(RecordingInformation, kEmptyNamespace, text::kRecordingInformation,
                       TAMSIL_FIELD(duration, text::kRecordingInformationDuration),
                       TAMSIL_FIELD(first, text::kRecordingInformationFirst),
                       TAMSIL_FIELD(last, text::kRecordingInformationLast));

// The text of user_id is shared with UserInTimeRange. Texts are part of the compared record, so
// editing it changes both structures.
TAMSIL_DESCRIBE_STRUCT(UserAtTime, kEmptyNamespace, text::kUserAtTime,
                       TAMSIL_FIELD(user_id, text::kUserId),
                       TAMSIL_FIELD(time, text::kUserAtTimeTime));

TAMSIL_DESCRIBE_STRUCT(UserInTimeRange, kEmptyNamespace, text::kUserInTimeRange,
                       TAMSIL_FIELD(user_id, text::kUserId),
                       TAMSIL_FIELD(first_inclusive, text::kUserInTimeRangeFirstInclusive),
                       TAMSIL_FIELD(last_inclusive, text::kUserInTimeRangeLastInclusive));

// All four variants share text::kNone, so only their names and numbers tell them apart; the
// enumeration itself has its own text.
TAMSIL_DESCRIBE_ENUM(LookedAtWith, kEmptyNamespace, text::kLookedAtWith,
                     TAMSIL_VARIANT(LookedAtWith, LeftEye, text::kNone),
                     TAMSIL_VARIANT(LookedAtWith, RightEye, text::kNone),
                     TAMSIL_VARIANT(LookedAtWith, EitherEye, text::kNone),
                     TAMSIL_VARIANT(LookedAtWith, BothEyes, text::kNone));

// World stays ahead of Head because the list keeps declaration order and is not sorted by name.
TAMSIL_DESCRIBE_ENUM(CoordinateSystem, kEmptyNamespace, text::kCoordinateSystem,
                     TAMSIL_VARIANT(CoordinateSystem, World, text::kNone),
                     TAMSIL_VARIANT(CoordinateSystem, Head, text::kNone));

}  // namespace tamsil::describe
