// Rows of the controller, mesh, image and video records.
#pragma once

#include "describe/common_types.hpp"
#include "describe/rows.hpp"
#include "describe/scene_types.hpp"
#include "describe/texts.hpp"

namespace tamsil::describe {

// The enum's name is repeated in each TAMSIL_VARIANT because variant names are not unique: Unknown
// alone occurs in five enums of this header. In the guard stream, enum_record writes the enum's
// name, then the count, here 5, then the variants.
TAMSIL_DESCRIBE_ENUM(XRInputDevice, kEmptyNamespace, text::kXRInputDevice,
                     TAMSIL_VARIANT(XRInputDevice, Unknown, text::kXRInputDeviceUnknown),
                     TAMSIL_VARIANT(XRInputDevice, Left, text::kXRInputDeviceLeft),
                     TAMSIL_VARIANT(XRInputDevice, Right, text::kXRInputDeviceRight),
                     TAMSIL_VARIANT(XRInputDevice, Gamepad, text::kXRInputDeviceGamepad),
                     TAMSIL_VARIANT(XRInputDevice, Other, text::kXRInputDeviceOther));

// Every button is a boolean byte.
TAMSIL_DESCRIBE_STRUCT(ControllerButtonState, kEmptyNamespace, text::kControllerButtonState,
                       TAMSIL_FIELD(device, text::kControllerButtonStateDevice),
                       TAMSIL_FIELD_AS(primary_button, bool, text::kSeeUnityXrInput),
                       TAMSIL_FIELD_AS(primary_touch, bool, text::kSeeUnityXrInput),
                       TAMSIL_FIELD_AS(primary_2d_axis_click, bool, text::kSeeUnityXrInput),
                       TAMSIL_FIELD_AS(primary_2d_axis_touch, bool, text::kSeeUnityXrInput),
                       TAMSIL_FIELD_AS(secondary_button, bool, text::kSeeUnityXrInput),
                       TAMSIL_FIELD_AS(secondary_touch, bool, text::kSeeUnityXrInput),
                       TAMSIL_FIELD_AS(secondary_2d_axis_click, bool, text::kSeeUnityXrInput),
                       TAMSIL_FIELD_AS(secondary_2d_axis_touch, bool, text::kSeeUnityXrInput),
                       TAMSIL_FIELD_AS(trigger_button, bool, text::kSeeUnityXrInput),
                       TAMSIL_FIELD_AS(grip_button, bool, text::kSeeUnityXrInput),
                       TAMSIL_FIELD_AS(menu_button, bool, text::kSeeUnityXrInput));

// A description that contains another holds a full copy of it, so an edit to a row also changes
// the records of the types that contain the one it describes.
TAMSIL_DESCRIBE_STRUCT(ControllerPose, kEmptyNamespace, text::kControllerPose,
                       TAMSIL_FIELD(device, text::kControllerPoseDevice),
                       TAMSIL_FIELD(transform, text::kControllerPoseTransform));

// Three rows give the count 3 in the guard stream. A new member of the C struct needs a row of its
// own, in the position it has in the struct.
TAMSIL_DESCRIBE_STRUCT(Mesh, kEmptyNamespace, text::kMesh, TAMSIL_FIELD(mesh_id, text::kMeshMeshId),
                       TAMSIL_FIELD(vertices, text::kMeshVertices),
                       TAMSIL_FIELD(indices, text::kMeshIndices));

// An enumerator is described only if it is listed here, so an image format added to the C enum
// needs a TAMSIL_VARIANT row as well.
TAMSIL_DESCRIBE_ENUM(ImageFormat, kEmptyNamespace, text::kImageFormat,
                     TAMSIL_VARIANT(ImageFormat, Unknown, text::kImageFormatUnknown),
                     TAMSIL_VARIANT(ImageFormat, RawMonochromeU8,
                                    text::kImageFormatRawMonochromeU8));

// struct_record writes this record as its name, the number 2, the records of width and height, the
// documentation and the namespace. The name "width" alone takes six bytes, five letters and the
// closing FF.
TAMSIL_DESCRIBE_STRUCT(FrameDimension, kEmptyNamespace, text::kFrameDimension,
                       TAMSIL_FIELD(width, text::kFrameDimensionWidth),
                       TAMSIL_FIELD(height, text::kFrameDimensionHeight));

// The type's documentation, text::kFrameDescriptor, is shared with VideoFrameDescriptor below, so
// editing that text changes both records. The field texts belong to this record alone.
TAMSIL_DESCRIBE_STRUCT(ImageDescriptor, kEmptyNamespace, text::kFrameDescriptor,
                       TAMSIL_FIELD(track, text::kImageDescriptorTrack),
                       TAMSIL_FIELD(format, text::kImageDescriptorFormat),
                       TAMSIL_FIELD(dimensions, text::kImageDescriptorDimensions),
                       TAMSIL_FIELD(image_data_length, text::kImageDescriptorImageDataLength));

// The field documentation is part of the field record, after the name, the visibility and the
// type, so rewording it changes the guard stream although the C layout stays the same.
TAMSIL_DESCRIBE_STRUCT(ImageData, kEmptyNamespace, text::kImageData,
                       TAMSIL_FIELD(descriptor, text::kImageDataDescriptor),
                       TAMSIL_FIELD(data, text::kImageDataData));

// The variants have no documentation, hence text::kNone. The guard stream still writes a line
// count for each of them, so adding documentation later changes the stream.
TAMSIL_DESCRIBE_ENUM(VideoFormat, kEmptyNamespace, text::kVideoFormat,
                     TAMSIL_VARIANT(VideoFormat, Unknown, text::kNone),
                     TAMSIL_VARIANT(VideoFormat, CommonVideoH264v1, text::kNone));

// Its variant Unknown has the same name as the one in VideoFormat; the first argument of
// TAMSIL_VARIANT decides which enum the name is looked up in.
TAMSIL_DESCRIBE_ENUM(VideoTrack, kEmptyNamespace, text::kVideoFormat,
                     TAMSIL_VARIANT(VideoTrack, Unknown, text::kNone),
                     TAMSIL_VARIANT(VideoTrack, RenderedGame, text::kNone));

// FrameType and FrameMeta carry kCommonNamespace, while the other rows of this header carry
// kEmptyNamespace. The namespace is the last string of an enum or struct record, so moving a type
// to another namespace changes the guard stream.
TAMSIL_DESCRIBE_ENUM(FrameType, kCommonNamespace, text::kFrameType,
                     TAMSIL_VARIANT(FrameType, Unknown, text::kFrameTypeUnknown),
                     TAMSIL_VARIANT(FrameType, Init, text::kFrameTypeInit),
                     TAMSIL_VARIANT(FrameType, KeyFrame, text::kFrameTypeKeyFrame),
                     TAMSIL_VARIANT(FrameType, DependsOnPrior, text::kFrameTypeDependsOnPrior));

// The namespace belongs to each row separately: a record does not take it over from the types of
// its fields, so it has to be given here as well as on FrameType.
TAMSIL_DESCRIBE_STRUCT(FrameMeta, kCommonNamespace, text::kFrameMeta,
                       TAMSIL_FIELD(frame_type, text::kFrameMetaFrameType),
                       TAMSIL_FIELD(frame_id, text::kFrameMetaFrameId),
                       TAMSIL_FIELD(depends_on, text::kFrameMetaDependsOn),
                       TAMSIL_FIELD(rendered_time, text::kFrameMetaRenderedTime));

// None of its fields has documentation.
TAMSIL_DESCRIBE_STRUCT(VideoFrameDescriptor, kEmptyNamespace, text::kFrameDescriptor,
                       TAMSIL_FIELD(track, text::kNone), TAMSIL_FIELD(format, text::kNone),
                       TAMSIL_FIELD(dimensions, text::kNone),
                       TAMSIL_FIELD(common_meta, text::kNone));

// Unlike VideoFrameDescriptor above, this record documents its two fields, each with a text of its
// own.
TAMSIL_DESCRIBE_STRUCT(VideoFrame, kEmptyNamespace, text::kVideoFrame,
                       TAMSIL_FIELD(meta, text::kVideoFrameMeta),
                       TAMSIL_FIELD(data, text::kVideoFrameData));

}  // namespace tamsil::describe
