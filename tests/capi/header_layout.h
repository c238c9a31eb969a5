/* The C layout of every structure of the public header, as one list of
 * checks that both the C++ tests (header_layout_test.cpp) and the strict C11
 * program (header_c11.c) compile: a header that lays a structure out
 * differently from this table, or differently for C callers than for C++
 * ones, does not build.
 *
 * Before including it, define TAMSIL_ABI_STRUCT(T, size),
 * TAMSIL_ABI_FIELD(T, field, offset) and TAMSIL_ABI_ASSERT(condition, text). */
#ifndef TAMSIL_TESTS_HEADER_LAYOUT_H
#define TAMSIL_TESTS_HEADER_LAYOUT_H

#include <stddef.h>

#include "tamsil.h"

/* Checks the size of structures and the offset of fields at compile time, so a mismatch stops the
   build and nothing is left to run. The including file decides what each entry expands to; the
   entries hold the expected numbers. Sizes and offsets work together: a field's offset plus its
   size, rounded up to the structure's alignment, gives the structure's size, and inner structures
   come before the ones that embed them. The numbers assume 8-byte pointers. Changing a field in
   the public header therefore means changing its entry here and the entries of the structures that
   contain it. */
TAMSIL_ABI_STRUCT(Vector3f32, 12);
TAMSIL_ABI_FIELD(Vector3f32, z, 8);
TAMSIL_ABI_STRUCT(Point2f32, 8);
TAMSIL_ABI_FIELD(Point2f32, y, 4);
TAMSIL_ABI_STRUCT(Point3f32, 12);
TAMSIL_ABI_FIELD(Point3f32, z, 8);
TAMSIL_ABI_STRUCT(Quaternionf32, 16);
/* The scalar comes first and the vector part follows at 4, so positional initialisers list s
   before x, y and z. */
TAMSIL_ABI_FIELD(Quaternionf32, s, 0);
TAMSIL_ABI_FIELD(Quaternionf32, v, 4);
TAMSIL_ABI_STRUCT(Matrix4f32, 64);
TAMSIL_ABI_STRUCT(Rayf32, 24);
TAMSIL_ABI_FIELD(Rayf32, direction, 12);
TAMSIL_ABI_STRUCT(Version, 16);
TAMSIL_ABI_FIELD(Version, minor, 1);
TAMSIL_ABI_FIELD(Version, patch, 2);
/* The build number starts at 8 although patch sits at 2: an 8-byte field needs an 8-byte boundary,
   and the gap is padding. */
TAMSIL_ABI_FIELD(Version, build, 8);
TAMSIL_ABI_STRUCT(LoggerConfiguration, 8);
TAMSIL_ABI_FIELD(LoggerConfiguration, max_log_wait_ms, 4);
TAMSIL_ABI_STRUCT(LogMessage, 32);
TAMSIL_ABI_FIELD(LogMessage, message, 8);
/* The message pointer at 8 and the file pointer at 16 are 8 bytes apart, which holds only where
   pointers are 8 bytes wide. */
TAMSIL_ABI_FIELD(LogMessage, file, 16);
TAMSIL_ABI_FIELD(LogMessage, line, 24);

TAMSIL_ABI_STRUCT(Sliceu8, 16);
TAMSIL_ABI_FIELD(Sliceu8, len, 8);
TAMSIL_ABI_STRUCT(SliceMuti64, 16);
TAMSIL_ABI_STRUCT(Optionu32, 8);
/* Options hold the value first and the flag after it. The flag's offset is thus the size of the
   value, and the total is rounded up to the value's alignment: 4 for the value, then the flag,
   padded to 8. */
TAMSIL_ABI_FIELD(Optionu32, is_some, 4);
TAMSIL_ABI_STRUCT(TrackHandle, 8);
/* The two unused bytes are named fields instead of padding, so positional initialisers have to
   fill them. They keep id at 4: 2 + 1 + 1 bytes come before it. */
TAMSIL_ABI_FIELD(TrackHandle, _unused1, 2);
TAMSIL_ABI_FIELD(TrackHandle, _unused2, 3);
TAMSIL_ABI_FIELD(TrackHandle, id, 4);
TAMSIL_ABI_STRUCT(Descriptor, 40);
TAMSIL_ABI_FIELD(Descriptor, entity_id, 16);
TAMSIL_ABI_FIELD(Descriptor, user, 24);
TAMSIL_ABI_FIELD(Descriptor, len, 32);
TAMSIL_ABI_FIELD(Descriptor, well_known_type, 36);
TAMSIL_ABI_STRUCT(WellKnownTypedTrack, 12);
/* A size of 12 means that nothing in this structure needs 8-byte alignment; a 64-bit member would
   push it to 16. */
TAMSIL_ABI_FIELD(WellKnownTypedTrack, track_type, 8);
TAMSIL_ABI_STRUCT(TrackedWellKnownInfo, 32);
TAMSIL_ABI_FIELD(TrackedWellKnownInfo, user, 24);
TAMSIL_ABI_STRUCT(RecordingInformation, 24);
TAMSIL_ABI_FIELD(RecordingInformation, last, 16);
TAMSIL_ABI_STRUCT(UserAtTime, 16);
TAMSIL_ABI_FIELD(UserAtTime, time, 8);
TAMSIL_ABI_STRUCT(UserInTimeRange, 24);
TAMSIL_ABI_FIELD(UserInTimeRange, last_inclusive, 16);

TAMSIL_ABI_STRUCT(EyeTrackerDeviceTimestamp, 8);
TAMSIL_ABI_STRUCT(ConvergenceDistance, 4);
TAMSIL_ABI_STRUCT(CombinedGaze, 24);
TAMSIL_ABI_STRUCT(BinocularGaze, 48);
TAMSIL_ABI_FIELD(BinocularGaze, right, 24);
TAMSIL_ABI_STRUCT(PositionGuide, 16);
TAMSIL_ABI_FIELD(PositionGuide, right, 8);
TAMSIL_ABI_STRUCT(PupilSizeAbsolute, 8);
TAMSIL_ABI_STRUCT(BlinkState, 8);
TAMSIL_ABI_FIELD(BlinkState, right, 4);
TAMSIL_ABI_STRUCT(EntrancePupilData, 24);
TAMSIL_ABI_FIELD(EntrancePupilData, right, 12);

TAMSIL_ABI_STRUCT(CameraPose, 64);
TAMSIL_ABI_STRUCT(StereoViews, 128);
TAMSIL_ABI_FIELD(StereoViews, right, 64);
TAMSIL_ABI_STRUCT(StereoProjections, 128);
TAMSIL_ABI_FIELD(StereoProjections, right, 64);
TAMSIL_ABI_STRUCT(EntityFrameTransform, 64);
TAMSIL_ABI_STRUCT(ObjectPose, 72);
TAMSIL_ABI_FIELD(ObjectPose, frame_transform, 8);
TAMSIL_ABI_STRUCT(ObjectMesh, 16);
TAMSIL_ABI_FIELD(ObjectMesh, mesh_id, 8);
TAMSIL_ABI_STRUCT(InstanceLifetime, 16);
TAMSIL_ABI_FIELD(InstanceLifetime, enabled, 8);
TAMSIL_ABI_STRUCT(EntityLabelID, 16);
TAMSIL_ABI_FIELD(EntityLabelID, label_len, 8);
TAMSIL_ABI_STRUCT(EntityLabel, 24);
TAMSIL_ABI_FIELD(EntityLabel, label, 16);
TAMSIL_ABI_STRUCT(Shape, 40);
/* After the 4 bytes in front of points, 36 bytes remain, the room of three 12-byte Point3f32. */
TAMSIL_ABI_FIELD(Shape, points, 4);
TAMSIL_ABI_STRUCT(ColliderShape, 64);
TAMSIL_ABI_FIELD(ColliderShape, object_id, 8);
TAMSIL_ABI_FIELD(ColliderShape, collider_type, 16);
/* The shape starts at 20 and takes 40 bytes, which ends at 60; the 8-byte alignment of the
   structure rounds this up to 64. */
TAMSIL_ABI_FIELD(ColliderShape, shape, 20);
TAMSIL_ABI_STRUCT(ColliderPose, 72);
TAMSIL_ABI_FIELD(ColliderPose, frame_transform, 8);
TAMSIL_ABI_STRUCT(ColorRGB, 3);
TAMSIL_ABI_STRUCT(Gizmo3D, 120);
TAMSIL_ABI_FIELD(Gizmo3D, simple_geometry, 8);
TAMSIL_ABI_FIELD(Gizmo3D, frame_transform, 48);
/* The offsets add up from the parts: 8 + 40 is 48 for the transform, 48 + 64 is 112 for the
   colour. The colour's 3 bytes end at 115, and the tail is padded to 120. */
TAMSIL_ABI_FIELD(Gizmo3D, color, 112);

TAMSIL_ABI_STRUCT(ControllerButtonState, 16);
TAMSIL_ABI_FIELD(ControllerButtonState, primary_button, 4);
TAMSIL_ABI_FIELD(ControllerButtonState, menu_button, 14);
TAMSIL_ABI_STRUCT(ControllerPose, 68);
TAMSIL_ABI_FIELD(ControllerPose, transform, 4);
TAMSIL_ABI_STRUCT(Mesh, 40);
TAMSIL_ABI_FIELD(Mesh, vertices, 8);
TAMSIL_ABI_FIELD(Mesh, indices, 24);
TAMSIL_ABI_STRUCT(FrameDimension, 8);
TAMSIL_ABI_STRUCT(ImageDescriptor, 20);
TAMSIL_ABI_FIELD(ImageDescriptor, format, 4);
TAMSIL_ABI_FIELD(ImageDescriptor, dimensions, 8);
TAMSIL_ABI_FIELD(ImageDescriptor, image_data_length, 16);
TAMSIL_ABI_STRUCT(ImageData, 40);
/* The descriptor ends at 20, but the slice holds a pointer and must start on a multiple of 8, so
   it moves to 24; 24 + 16 gives 40. */
TAMSIL_ABI_FIELD(ImageData, data, 24);
TAMSIL_ABI_STRUCT(FrameMeta, 24);
TAMSIL_ABI_FIELD(FrameMeta, frame_id, 4);
TAMSIL_ABI_FIELD(FrameMeta, depends_on, 8);
TAMSIL_ABI_FIELD(FrameMeta, rendered_time, 16);
/* The flag inside the nested option is reached by adding two offsets, 8 + 4, so a change in either
   structure shows here. */
TAMSIL_ABI_ASSERT(offsetof(FrameMeta, depends_on) + offsetof(Optionu32, is_some) == 12,
                  "FrameMeta.depends_on.is_some offset");
TAMSIL_ABI_STRUCT(VideoFrameDescriptor, 40);
TAMSIL_ABI_FIELD(VideoFrameDescriptor, dimensions, 8);
TAMSIL_ABI_FIELD(VideoFrameDescriptor, common_meta, 16);
TAMSIL_ABI_STRUCT(VideoFrame, 56);
TAMSIL_ABI_FIELD(VideoFrame, data, 40);

TAMSIL_ABI_STRUCT(TimeValueCombinedGaze, 32);
TAMSIL_ABI_FIELD(TimeValueCombinedGaze, value, 8);
TAMSIL_ABI_STRUCT(TimeValueConvergenceDistance, 16);
/* The gaze holds nothing wider than 4 bytes, so the flag at 48 is padded to 52 and not to 56. The
   options with a 64-bit time below round up to a multiple of 8 instead. */
TAMSIL_ABI_STRUCT(OptionBinocularGaze, 52);
TAMSIL_ABI_FIELD(OptionBinocularGaze, is_some, 48);
TAMSIL_ABI_STRUCT(OptionConvergenceDistance, 8);
TAMSIL_ABI_FIELD(OptionConvergenceDistance, is_some, 4);
TAMSIL_ABI_STRUCT(OptionTimeValueConvergenceDistance, 24);
TAMSIL_ABI_FIELD(OptionTimeValueConvergenceDistance, is_some, 16);
TAMSIL_ABI_STRUCT(OptionTimeValueCombinedGaze, 40);
TAMSIL_ABI_FIELD(OptionTimeValueCombinedGaze, is_some, 32);
TAMSIL_ABI_STRUCT(OptionVideoFrameDescriptor, 48);
TAMSIL_ABI_FIELD(OptionVideoFrameDescriptor, is_some, 40);
TAMSIL_ABI_STRUCT(OptionVideoFrame, 64);
TAMSIL_ABI_FIELD(OptionVideoFrame, is_some, 56);
TAMSIL_ABI_STRUCT(TimesValuesu32, 32);
TAMSIL_ABI_FIELD(TimesValuesu32, values, 16);
/* The element type does not change the size: two slices of 16 bytes each, times then values,
   whether the elements are 4 bytes or 120. */
TAMSIL_ABI_STRUCT(TimesValuesGizmo3D, 32);

/* C leaves the size of an enumeration to the compiler, and a different width would shift the
   fields behind it. */
TAMSIL_ABI_ASSERT(sizeof(Error) == 4 && sizeof(LogLevel) == 4 && sizeof(ShapeType) == 4 &&
                      sizeof(TrackedData) == 4 && sizeof(FrameType) == 4,
                  "enumerations are 32-bit");
/* Callers compile these numbers into their programs. Inserting an enumerator in the middle would
   renumber the later ones without changing a single size, which the layout entries above could not
   notice. */
TAMSIL_ABI_ASSERT(ShapeType_Point == 1 && ShapeType_Triangle == 3 && ShapeType_AABB == 5 &&
                      ShapeType_Sphere == 6,
                  "ShapeType values");
TAMSIL_ABI_ASSERT(ColliderType_Physical == 1 && ColliderType_Trigger == 2, "ColliderType values");
TAMSIL_ABI_ASSERT(TrackedData_Meshes == 13 && TrackedData_ControllerButtons == 19,
                  "TrackedData values");
TAMSIL_ABI_ASSERT(XRInputDevice_Other == 4 && FrameType_DependsOnPrior == 3,
                  "XRInputDevice and FrameType values");
TAMSIL_ABI_ASSERT(Error_Ok == 0 && Error_NullPointerPassed == 1 && Error_Panic == 2 &&
                      Error_Error == 3,
                  "Error values");
TAMSIL_ABI_ASSERT(LogLevel_Off == 0 && LogLevel_Error == 1 && LogLevel_Warn == 2 &&
                      LogLevel_Info == 3 && LogLevel_Debug == 4 && LogLevel_Trace == 5,
                  "LogLevel values");

#endif /* TAMSIL_TESTS_HEADER_LAYOUT_H */
