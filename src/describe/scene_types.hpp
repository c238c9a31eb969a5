// Rows of the scene records: headset matrices, objects and entities,
// colliders, gizmos and the simple geometry they carry.
#pragma once

#include "describe/common_types.hpp"
#include "describe/rows.hpp"
#include "describe/texts.hpp"

namespace tamsil::describe {

// No row here states a C type except through TAMSIL_FIELD_AS: the type is the member's decltype,
// so a changed matrix type in the header changes the description without an edit here.
TAMSIL_DESCRIBE_STRUCT(CameraPose, kEmptyNamespace, text::kCameraPose,
                       TAMSIL_FIELD(camera_to_world_matrix, text::kCameraPoseCameraToWorldMatrix));

// Swapping these two rows does not compile, even if both members have the same type: right would
// come first with an offset other than 0.
TAMSIL_DESCRIBE_STRUCT(StereoViews, kEmptyNamespace, text::kStereoViews,
                       TAMSIL_FIELD(left, text::kStereoViewsLeft),
                       TAMSIL_FIELD(right, text::kStereoViewsRight));

TAMSIL_DESCRIBE_STRUCT(StereoProjections, kEmptyNamespace, text::kStereoProjections,
                       TAMSIL_FIELD(left, text::kStereoProjectionsLeft),
                       TAMSIL_FIELD(right, text::kStereoProjectionsRight));

TAMSIL_DESCRIBE_STRUCT(EntityFrameTransform, kEmptyNamespace, text::kEntityFrameTransform,
                       TAMSIL_FIELD(local_to_world_matrix,
                                    text::kEntityFrameTransformLocalToWorldMatrix));

// The structure's name is also the suffix of SliceObjectPose and TimesValuesObjectPose, so
// renaming it in the header means renaming those as well, or their name checks fault.
TAMSIL_DESCRIBE_STRUCT(ObjectPose, kEmptyNamespace, text::kObjectPose,
                       TAMSIL_FIELD(object_id, text::kObjectPoseObjectId),
                       TAMSIL_FIELD(frame_transform, text::kObjectPoseFrameTransform));

TAMSIL_DESCRIBE_STRUCT(ObjectMesh, kEmptyNamespace, text::kObjectMesh,
                       TAMSIL_FIELD(object_id, text::kObjectMeshObjectId),
                       TAMSIL_FIELD(mesh_id, text::kObjectMeshMeshId));

// enabled is a uint8_t in C, and plain TAMSIL_FIELD would describe it as U8. Naming bool gives the
// Bool primitive, and CForm<bool> still ties the row to a one-byte member. Padding after it is
// accepted, since the coverage check only wants the last row to end within sizeof.
TAMSIL_DESCRIBE_STRUCT(InstanceLifetime, kEmptyNamespace, text::kInstanceLifetime,
                       TAMSIL_FIELD(instance_id, text::kInstanceLifetimeInstanceId),
                       TAMSIL_FIELD_AS(enabled, bool, text::kInstanceLifetimeEnabled));

// A member without its own text still needs its row: leaving out entity would give one row against
// two members and fail the coverage check.
TAMSIL_DESCRIBE_STRUCT(EntityLabelID, kEmptyNamespace, text::kEntityLabelID,
                       TAMSIL_FIELD(entity, text::kNone),
                       TAMSIL_FIELD(label_len, text::kEntityLabelIDLabelLen));

TAMSIL_DESCRIBE_STRUCT(EntityLabel, kEmptyNamespace, text::kEntityLabel,
                       TAMSIL_FIELD(meta, text::kEntityLabelMeta),
                       TAMSIL_FIELD(label, text::kEntityLabelLabel));

// Each row pastes its enumerator together, as in ColliderType_Physical, while the described
// variant name is only "Physical". The value comes from the enumerator, so the rows must follow
// the header's ascending values.
TAMSIL_DESCRIBE_ENUM(ColliderType, kEmptyNamespace, text::kColliderType,
                     TAMSIL_VARIANT(ColliderType, Physical, text::kColliderTypePhysical),
                     TAMSIL_VARIANT(ColliderType, Trigger, text::kColliderTypeTrigger));

// There is no shape type 4, and none 0.
TAMSIL_DESCRIBE_ENUM(ShapeType, kEmptyNamespace, text::kShapeType,
                     TAMSIL_VARIANT(ShapeType, Point, text::kShapeTypePoint),
                     TAMSIL_VARIANT(ShapeType, Line, text::kShapeTypeLine),
                     TAMSIL_VARIANT(ShapeType, Triangle, text::kShapeTypeTriangle),
                     TAMSIL_VARIANT(ShapeType, AABB, text::kShapeTypeAABB),
                     TAMSIL_VARIANT(ShapeType, Sphere, text::kShapeTypeSphere));

// A member takes one row whatever its type: member_count gives each its own braces, so an array or
// a nested structure counts once.
TAMSIL_DESCRIBE_STRUCT(Shape, kEmptyNamespace, text::kShape,
                       TAMSIL_FIELD(shape_type, text::kShapeShapeType),
                       TAMSIL_FIELD(points, text::kShapePoints));

// Offsets may leave gaps for alignment, so a forgotten member in the middle is caught by the
// member count, not by the offset test. A new member needs its row at the place its offset gives
// it.
TAMSIL_DESCRIBE_STRUCT(ColliderShape, kEmptyNamespace, text::kColliderShape,
                       TAMSIL_FIELD(collider_id, text::kColliderShapeColliderId),
                       TAMSIL_FIELD(object_id, text::kColliderShapeObjectId),
                       TAMSIL_FIELD(collider_type, text::kColliderShapeColliderType),
                       TAMSIL_FIELD(shape, text::kColliderShapeShape));

TAMSIL_DESCRIBE_STRUCT(ColliderPose, kEmptyNamespace, text::kColliderPose,
                       TAMSIL_FIELD(collider_id, text::kNone),
                       TAMSIL_FIELD(frame_transform, text::kNone));

TAMSIL_DESCRIBE_STRUCT(ColorRGB, kEmptyNamespace, text::kColorRGB,
                       TAMSIL_FIELD(r, text::kColorRGBR), TAMSIL_FIELD(g, text::kColorRGBG),
                       TAMSIL_FIELD(b, text::kColorRGBB));

// Structure members are described in full inside this one, not by reference, so each build of
// Gizmo3D, and of a slice over it, carries its own copy of those subtrees.
TAMSIL_DESCRIBE_STRUCT(Gizmo3D, kEmptyNamespace, text::kGizmo3D,
                       TAMSIL_FIELD(gizmo_id, text::kGizmo3DGizmoId),
                       TAMSIL_FIELD(simple_geometry, text::kGizmo3DSimpleGeometry),
                       TAMSIL_FIELD(frame_transform, text::kGizmo3DFrameTransform),
                       TAMSIL_FIELD(color, text::kGizmo3DColor));

}  // namespace tamsil::describe
