// Rows of the eye-tracking records, in the eye tracker's local space.
#pragma once

#include "describe/common_types.hpp"
#include "describe/rows.hpp"
#include "describe/texts.hpp"

namespace tamsil::describe {

// A member appears in the description only if it has a TAMSIL_FIELD row, so a member added to the
// C struct needs a row here too.
TAMSIL_DESCRIBE_STRUCT(EyeTrackerDeviceTimestamp, kEmptyNamespace, text::kEyeTrackerDeviceTimestamp,
                       TAMSIL_FIELD(time_stamp, text::kEyeTrackerDeviceTimestampTimeStamp));

TAMSIL_DESCRIBE_STRUCT(ConvergenceDistance, kEmptyNamespace, text::kConvergenceDistance,
                       TAMSIL_FIELD(distance_m, text::kConvergenceDistanceDistanceM));

// struct_record writes the number of fields before the fields themselves: 1 for this record, 2 for
// BinocularGaze below.
TAMSIL_DESCRIBE_STRUCT(CombinedGaze, kEmptyNamespace, text::kCombinedGaze,
                       TAMSIL_FIELD(gaze, text::kCombinedGazeGaze));

// Several records here have the same field names, left and right. The type name that struct_record
// writes first keeps their records apart in the guard stream.
TAMSIL_DESCRIBE_STRUCT(BinocularGaze, kEmptyNamespace, text::kBinocularGaze,
                       TAMSIL_FIELD(left, text::kBinocularGazeLeft),
                       TAMSIL_FIELD(right, text::kBinocularGazeRight));

TAMSIL_DESCRIBE_STRUCT(PositionGuide, kEmptyNamespace, text::kPositionGuide,
                       TAMSIL_FIELD(left, text::kPositionGuideLeft),
                       TAMSIL_FIELD(right, text::kPositionGuideRight));

TAMSIL_DESCRIBE_STRUCT(PupilSizeAbsolute, kEmptyNamespace, text::kPupilSizeAbsolute,
                       TAMSIL_FIELD(left_mm, text::kPupilSizeAbsoluteLeftMm),
                       TAMSIL_FIELD(right_mm, text::kPupilSizeAbsoluteRightMm));

// variant_record writes a variant's name, its numeric value and its documentation, so renaming,
// renumbering or rewording a variant changes the guard stream. The three variants are preceded by
// the count 3.
TAMSIL_DESCRIBE_ENUM(BlinkStatePerEye, kEmptyNamespace, text::kBlinkStatePerEye,
                     TAMSIL_VARIANT(BlinkStatePerEye, Invalid, text::kBlinkStatePerEyeInvalid),
                     TAMSIL_VARIANT(BlinkStatePerEye, Open, text::kBlinkStatePerEyeOpen),
                     TAMSIL_VARIANT(BlinkStatePerEye, Close, text::kBlinkStatePerEyeClose));

// This record and BlinkStatePerEye are separate entries in interface_type_descriptions; describing
// one does not add the other to that list.
TAMSIL_DESCRIBE_STRUCT(BlinkState, kEmptyNamespace, text::kBlinkState,
                       TAMSIL_FIELD(left, text::kBlinkStateLeft),
                       TAMSIL_FIELD(right, text::kBlinkStateRight));

TAMSIL_DESCRIBE_STRUCT(EntrancePupilData, kEmptyNamespace, text::kEntrancePupilData,
                       TAMSIL_FIELD(left, text::kEntrancePupilDataLeft),
                       TAMSIL_FIELD(right, text::kEntrancePupilDataRight));

}  // namespace tamsil::describe
