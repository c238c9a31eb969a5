// Rows of the query results: the slices over records, the time-stamped gaze
// results (TimeValue over a record), the options, and the series results
// (TimesValues over an element type).
#pragma once

#include "describe/common_types.hpp"
#include "describe/gaze_types.hpp"
#include "describe/media_types.hpp"
#include "describe/rows.hpp"
#include "describe/scene_types.hpp"
#include "describe/texts.hpp"
#include "describe/track_types.hpp"

// TimeValue over the type of its `value`: "TimeValue" followed by its name.
#define TAMSIL_DESCRIBE_TIME_VALUE(Type)                                                     \
  TAMSIL_DESCRIBE_GENERIC_STRUCT(Type, "TimeValue", decltype(Self::value), kEmptyNamespace,  \
                                 text::kTimeValue, TAMSIL_FIELD(time, text::kTimeValueTime), \
                                 TAMSIL_FIELD(value, text::kTimeValueValue))

// TimesValues over the element of its `values` slice: "TimesValues" followed
// by the element's name. The element itself is not a field.
#define TAMSIL_DESCRIBE_TIMES_VALUES(Type)                                                  \
  TAMSIL_DESCRIBE_GENERIC_STRUCT(Type, "TimesValues", SliceElement<decltype(Self::values)>, \
                                 kEmptyNamespace, text::kTimesValues,                       \
                                 TAMSIL_FIELD(times, text::kTimesValuesTimes),              \
                                 TAMSIL_FIELD(values, text::kTimesValuesValues))

namespace tamsil::describe {

// The constness of the header's data pointer picks the base name, so a row here needs no flag for
// it. With const data, SliceObjectPose composes as "Slice" + "ObjectPose" and matches. If data
// lost its const, the base would become "SliceMut" and the name check would fault. The layout is
// checked at compile time, the name only when build() runs.
TAMSIL_DESCRIBE_SLICE(SliceTrackedData);
TAMSIL_DESCRIBE_SLICE(SliceWellKnownTypedTrack);
TAMSIL_DESCRIBE_SLICE(SliceTrackedWellKnownInfo);
TAMSIL_DESCRIBE_SLICE(SliceMesh);
TAMSIL_DESCRIBE_SLICE(SliceEntityLabel);
TAMSIL_DESCRIBE_SLICE(SliceInstanceLifetime);
TAMSIL_DESCRIBE_SLICE(SliceObjectPose);
TAMSIL_DESCRIBE_SLICE(SliceObjectMesh);
TAMSIL_DESCRIBE_SLICE(SliceCameraPose);
TAMSIL_DESCRIBE_SLICE(SliceStereoProjections);
TAMSIL_DESCRIBE_SLICE(SliceStereoViews);
TAMSIL_DESCRIBE_SLICE(SliceColliderShape);
TAMSIL_DESCRIBE_SLICE(SliceColliderPose);
TAMSIL_DESCRIBE_SLICE(SliceGizmo3D);
TAMSIL_DESCRIBE_SLICE(SliceImageData);
TAMSIL_DESCRIBE_SLICE(SliceControllerButtonState);
TAMSIL_DESCRIBE_SLICE(SliceControllerPose);
TAMSIL_DESCRIBE_SLICE(SliceVideoFrame);

// The suffix comes from the description of the value member, not from the row, so a value whose
// described name is not CombinedGaze faults at build. A third member added to one of these
// structures in the header stops compilation, because the macro lists two rows only.
TAMSIL_DESCRIBE_TIME_VALUE(TimeValueCombinedGaze);
TAMSIL_DESCRIBE_TIME_VALUE(TimeValueBinocularGaze);
TAMSIL_DESCRIBE_TIME_VALUE(TimeValueEyeTrackerDeviceTimestamp);
TAMSIL_DESCRIBE_TIME_VALUE(TimeValueConvergenceDistance);
TAMSIL_DESCRIBE_TIME_VALUE(TimeValuePositionGuide);
TAMSIL_DESCRIBE_TIME_VALUE(TimeValuePupilSizeAbsolute);
TAMSIL_DESCRIBE_TIME_VALUE(TimeValueBlinkState);
TAMSIL_DESCRIBE_TIME_VALUE(TimeValueEntrancePupilData);

// The layout check wants is_some at exactly sizeof(t), and trailing padding in t counts towards
// that size. An element holding an i64 and one byte has size 16, so its presence byte must be at
// offset 16, not 9.
TAMSIL_DESCRIBE_OPTION(OptionBinocularGaze);
TAMSIL_DESCRIBE_OPTION(OptionPupilSizeAbsolute);
TAMSIL_DESCRIBE_OPTION(OptionConvergenceDistance);
TAMSIL_DESCRIBE_OPTION(OptionEntrancePupilData);
// Names nest here: the value gives "CombinedGaze", its TimeValue gives "TimeValueCombinedGaze",
// and the option prepends "Option". The TimeValue rows stand above because a Describe
// specialisation must be declared before a use that would instantiate it.
TAMSIL_DESCRIBE_OPTION(OptionTimeValueCombinedGaze);
TAMSIL_DESCRIBE_OPTION(OptionTimeValueBinocularGaze);
TAMSIL_DESCRIBE_OPTION(OptionTimeValueEyeTrackerDeviceTimestamp);
TAMSIL_DESCRIBE_OPTION(OptionTimeValueConvergenceDistance);
TAMSIL_DESCRIBE_OPTION(OptionTimeValuePositionGuide);
TAMSIL_DESCRIBE_OPTION(OptionTimeValuePupilSizeAbsolute);
TAMSIL_DESCRIBE_OPTION(OptionTimeValueBlinkState);
TAMSIL_DESCRIBE_OPTION(OptionTimeValueEntrancePupilData);
TAMSIL_DESCRIBE_OPTION(OptionVideoFrameDescriptor);
TAMSIL_DESCRIBE_OPTION(OptionVideoFrame);

// The generic argument is the element behind values.data, not the slice itself, so the name is
// TimesValuesInstanceLifetime and not TimesValuesSliceInstanceLifetime.
TAMSIL_DESCRIBE_TIMES_VALUES(TimesValuesInstanceLifetime);
TAMSIL_DESCRIBE_TIMES_VALUES(TimesValuesObjectPose);
TAMSIL_DESCRIBE_TIMES_VALUES(TimesValuesObjectMesh);
// The element's described name is appended unchanged, with no capital added, hence the lower-case
// u32. SliceElement strips the pointer and the const first, so const uint32_t* yields the plain
// primitive.
TAMSIL_DESCRIBE_TIMES_VALUES(TimesValuesu32);
TAMSIL_DESCRIBE_TIMES_VALUES(TimesValuesCameraPose);
TAMSIL_DESCRIBE_TIMES_VALUES(TimesValuesStereoProjections);
TAMSIL_DESCRIBE_TIMES_VALUES(TimesValuesStereoViews);
TAMSIL_DESCRIBE_TIMES_VALUES(TimesValuesColliderShape);
TAMSIL_DESCRIBE_TIMES_VALUES(TimesValuesColliderPose);
TAMSIL_DESCRIBE_TIMES_VALUES(TimesValuesGizmo3D);

}  // namespace tamsil::describe

#undef TAMSIL_DESCRIBE_TIME_VALUE
#undef TAMSIL_DESCRIBE_TIMES_VALUES
