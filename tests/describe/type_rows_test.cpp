// Field types and visibility, variant values and the variant builders of the
// header's types.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/fault.hpp"
#include "describe/support/interface.hpp"
#include "describe/support/notation.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {
namespace {

// Compares field types by their notation, which keeps a row to three strings. The table samples
// primitives, arrays, enumerations, nested structures, strings, slices and options; it does not
// list all fields of a type.
TEST(TypeRowsTest, FieldTypes) {
  const struct {
    const char* type;
    const char* field;
    const char* described_as;
  } cases[] = {
      {"Matrix4f32", "m", "[f32; 16]"},
      {"Shape", "points", "[Point3f32; 3]"},
      {"Shape", "shape_type", "ShapeType"},
      {"Quaternionf32", "s", "f32"},
      {"Quaternionf32", "v", "Vector3f32"},
      {"Rayf32", "origin", "Point3f32"},
      {"Version", "patch", "u8"},
      {"Version", "build", "i64"},
      {"LoggerConfiguration", "log_level", "LogLevel"},
      {"LoggerConfiguration", "max_log_wait_ms", "u32"},
      {"LogMessage", "message", "AsciiString"},
      {"LogMessage", "file", "AsciiString"},
      {"Descriptor", "cls", "AsciiString"},
      {"Descriptor", "len", "u16"},
      {"Descriptor", "well_known_type", "WellKnownType"},
      {"TrackedWellKnownInfo", "prop", "AsciiString"},
      {"WellKnownTypedTrack", "track_handle", "TrackHandle"},
      {"UserAtTime", "user_id", "u64"},
      {"UserAtTime", "time", "i64"},
      {"EyeTrackerDeviceTimestamp", "time_stamp", "u64"},
      {"ConvergenceDistance", "distance_m", "f32"},
      {"CombinedGaze", "gaze", "Rayf32"},
      {"PositionGuide", "left", "Point2f32"},
      {"BlinkState", "right", "BlinkStatePerEye"},
      {"InstanceLifetime", "enabled", "bool"},
      {"EntityLabel", "meta", "EntityLabelID"},
      {"EntityLabel", "label", "AsciiString"},
      {"ColliderShape", "collider_type", "ColliderType"},
      {"ColliderPose", "frame_transform", "EntityFrameTransform"},
      {"Gizmo3D", "color", "ColorRGB"},
      {"ControllerButtonState", "device", "XRInputDevice"},
      {"ControllerButtonState", "primary_2d_axis_click", "bool"},
      {"Mesh", "vertices", "SliceVector3f32"},
      {"Mesh", "indices", "Slicei32"},
      {"ImageDescriptor", "track", "u8"},
      {"ImageDescriptor", "dimensions", "FrameDimension"},
      {"ImageData", "data", "Sliceu8"},
      {"FrameMeta", "depends_on", "Optionu32"},
      {"FrameMeta", "rendered_time", "i64"},
      {"VideoFrameDescriptor", "common_meta", "FrameMeta"},
      {"VideoFrame", "meta", "VideoFrameDescriptor"},
  };
  for (const auto& c : cases) {
    // An unknown type or field adds a failure and yields a void field, so the remaining rows still
    // run.
    EXPECT_EQ(notation(*field_of(c.type, c.field).type), c.described_as)
        << c.type << "." << c.field;
  }
}

// Compares whole name lists, so a missing, additional or swapped field fails, unlike the sampled
// rows of the test above.
TEST(TypeRowsTest, FieldsInLayoutOrder) {
  const struct {
    const char* type;
    std::vector<std::string> fields;
  } cases[] = {
      {"TrackHandle", {"size_of", "_unused1", "_unused2", "id"}},
      {"Version", {"major", "minor", "patch", "build"}},
      {"Descriptor", {"cls", "prop", "entity_id", "user", "len", "well_known_type"}},
      {"Gizmo3D", {"gizmo_id", "simple_geometry", "frame_transform", "color"}},
      {"ControllerButtonState",
       {"device", "primary_button", "primary_touch", "primary_2d_axis_click",
        "primary_2d_axis_touch", "secondary_button", "secondary_touch", "secondary_2d_axis_click",
        "secondary_2d_axis_touch", "trigger_button", "grip_button", "menu_button"}},
      {"FrameMeta", {"frame_type", "frame_id", "depends_on", "rendered_time"}},
      {"Matrix4f32", {"m"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    // The record pointer is used directly, so a row has to name a type that has a structure
    // record.
    for (const auto& f : interface_type(c.type).structure_record()->fields) names.push_back(f.name);
    EXPECT_EQ(names, c.fields) << c.type;
  }
}

// Visibility follows from the type alone: within one record, the fields are either all private or
// all public.
TEST(TypeRowsTest, OnlyTrackHandleAndThePatternsHavePrivateFields) {
  size_t private_fields = 0;
  for (const auto& type : interface_types()) {
    const auto* record = type.structure_record();
    // Types without fields, such as enumerations and opaque types, have no structure record and
    // are skipped.
    if (record == nullptr) continue;
    const bool private_expected = type.kind() == TypeKind::Pattern || record->name == "TrackHandle";
    for (const auto& field : record->fields) {
      EXPECT_EQ(field.visibility, private_expected ? Visibility::Private : Visibility::Public)
          << record->name << "." << field.name;
      if (field.visibility == Visibility::Private) ++private_fields;
    }
  }
  // Four come from TrackHandle (size_of, _unused1, _unused2, id) and 80 from the patterns, 84 in
  // total. The exact sum also proves that the loop visited the records; without it, an empty list
  // would pass. Adding a slice or option type changes this number.
  EXPECT_EQ(private_fields, 4u + 2u * 40u);
  // The copy of TrackHandle inside WellKnownTypedTrack keeps its private fields.
  EXPECT_EQ(*field_of("WellKnownTypedTrack", "track_handle").type, interface_type("TrackHandle"));
}

// A structure's boolean field is described by the Bool primitive and never by the Bool pattern,
// which is a separate kind of description.
TEST(TypeRowsTest, BooleanBytesAreTheBoolPrimitiveOnlyWhereTheyMeanBooleans) {
  std::vector<std::string> bools;
  for (const auto& type : interface_types()) {
    const auto* record = type.structure_record();
    // Patterns such as slices and options also have a structure record, so the kind is checked to
    // keep to plain structures.
    if (record == nullptr || type.kind() != TypeKind::Struct) continue;
    for (const auto& field : record->fields) {
      if (*field.type == TypeDescription::primitive(PrimitiveKind::Bool)) {
        bools.push_back(record->name + "." + field.name);
      }
      EXPECT_NE(field.type->pattern_kind(), PatternKind::Bool) << record->name << "." << field.name;
    }
  }
  // InstanceLifetime has one, and ControllerButtonState has eleven, the fields after `device`. The
  // list follows header order, so the first and last entries pin both ends.
  EXPECT_EQ(bools.size(), 12u);
  EXPECT_EQ(bools.front(), "InstanceLifetime.enabled");
  EXPECT_EQ(bools.back(), "ControllerButtonState.menu_button");
}

using Variants = std::vector<std::pair<std::string, uint64_t>>;

// Checks names, values and order together. A value is not a position in the list: ColliderType
// starts at 1, and ShapeType goes from Triangle = 3 to AABB = 5.
TEST(TypeRowsTest, VariantsWithTheirCValuesInDeclarationOrder) {
  const struct {
    const char* type;
    Variants variants;
  } cases[] = {
      {"Error", {{"Ok", 0}, {"NullPointerPassed", 1}, {"Panic", 2}, {"Error", 3}}},
      {"LogLevel",
       {{"Off", 0}, {"Error", 1}, {"Warn", 2}, {"Info", 3}, {"Debug", 4}, {"Trace", 5}}},
      {"ConnectionReadyState", {{"NotReady", 0}, {"HeadersReady", 1}}},
      {"WellKnownType", {{"Unknown", 0}, {"F32", 1}}},
      {"TrackedData", {{"CameraPose", 0},        {"StereoViews", 1},
                       {"StereoProjections", 2}, {"FrameNumber", 3},
                       {"GazeDeviceTime", 4},    {"GazeCombined", 5},
                       {"GazeBinocular", 6},     {"GazeConvergenceDistance", 7},
                       {"GazePositionGuide", 8}, {"GazePupilSize", 9},
                       {"GazeBlinkState", 10},   {"GazeEntrancePupil", 11},
                       {"Objects", 12},          {"Meshes", 13},
                       {"Colliders", 14},        {"Images", 15},
                       {"Gizmos", 16},           {"Videos", 17},
                       {"ControllerPose", 18},   {"ControllerButtons", 19}}},
      {"LookedAtWith", {{"LeftEye", 0}, {"RightEye", 1}, {"EitherEye", 2}, {"BothEyes", 3}}},
      {"CoordinateSystem", {{"World", 0}, {"Head", 1}}},
      {"BlinkStatePerEye", {{"Invalid", 0}, {"Open", 1}, {"Close", 2}}},
      {"ColliderType", {{"Physical", 1}, {"Trigger", 2}}},
      {"ShapeType", {{"Point", 1}, {"Line", 2}, {"Triangle", 3}, {"AABB", 5}, {"Sphere", 6}}},
      {"XRInputDevice", {{"Unknown", 0}, {"Left", 1}, {"Right", 2}, {"Gamepad", 3}, {"Other", 4}}},
      {"ImageFormat", {{"Unknown", 0}, {"RawMonochromeU8", 1}}},
      {"VideoFormat", {{"Unknown", 0}, {"CommonVideoH264v1", 1}}},
      {"VideoTrack", {{"Unknown", 0}, {"RenderedGame", 1}}},
      {"FrameType", {{"Unknown", 0}, {"Init", 1}, {"KeyFrame", 2}, {"DependsOnPrior", 3}}},
  };
  for (const auto& c : cases) {
    Variants actual;
    // enum_record also serves Error, whose description is a pattern around an enumeration, so that
    // row needs no special path.
    for (const auto& v : interface_type(c.type).enum_record()->variants) {
      actual.emplace_back(v.name, v.value);
    }
    EXPECT_EQ(actual, c.variants) << c.type;
  }
}

// The pattern holds its success variant apart from the enumeration. The two must stay equal in
// name, value and documentation, since the type order compares both.
TEST(TypeRowsTest, TheErrorEnumerationsSuccessIsACopyOfOk) {
  const auto& error =
      std::get<ErrorEnumPattern>(std::get<PatternType>(interface_type("Error").value).value);
  // Relies on Ok being declared first, as the variant table above requires.
  EXPECT_EQ(error.success, error.enumeration.variants.front());
  EXPECT_EQ(error.success.name, "Ok");
  EXPECT_FALSE(error.success.doc.empty());
  // LogLevel's Error and Error's Error are different variants.
  EXPECT_NE(variant_of("LogLevel", "Error"), variant_of("Error", "Error"));
  // LogLevel has a variant called Error too, but remains a plain enumeration; sharing that name
  // does not make it an error enumeration.
  EXPECT_EQ(interface_type("LogLevel").kind(), TypeKind::Enum);
}

// The argument's enum type takes part in the choice, not just its number: the value 1 gives
// "RawMonochromeU8" for ImageFormat, "CommonVideoH264v1" for VideoFormat and "RenderedGame" for
// VideoTrack.
TEST(TypeRowsTest, VariantBuildersMapEveryValueToItsOwnVariant) {
  EXPECT_EQ(variant_description(ImageFormat_RawMonochromeU8).name, "RawMonochromeU8");
  EXPECT_EQ(variant_description(ImageFormat_Unknown).name, "Unknown");
  EXPECT_EQ(variant_description(VideoFormat_CommonVideoH264v1).name, "CommonVideoH264v1");
  EXPECT_EQ(variant_description(VideoTrack_RenderedGame).name, "RenderedGame");
  // Sphere is the fifth variant but has the value 6, so a lookup by position would go wrong here.
  EXPECT_EQ(variant_description(ShapeType_Sphere).value, 6u);
  // Compares the whole variant with the one in the type's list, documentation included, so the
  // builder and the list cannot drift apart.
  EXPECT_EQ(variant_description(Error_Panic), variant_of("Error", "Panic"));
  EXPECT_EQ(variant_description(TrackedData_Meshes), variant_of("TrackedData", "Meshes"));
}

// The casts produce numbers that no enumerator has. The lookup must throw rather than fall back to
// a neighbour or to Unknown.
TEST(TypeRowsTest, AValueWithoutAVariantIsAFaultNotAnotherVariant) {
  EXPECT_THROW(variant_description(static_cast<ImageFormat>(2)), InternalFault);
  EXPECT_THROW(variant_description(static_cast<VideoFormat>(7)), InternalFault);
  EXPECT_THROW(variant_description(static_cast<VideoTrack>(0xFFFFFFFFu)), InternalFault);
  // 4 lies in the gap between Triangle = 3 and AABB = 5, so a plain range check would let it
  // through.
  EXPECT_THROW(variant_description(static_cast<ShapeType>(4)), InternalFault);
  // 0 lies below the first variant, Physical = 1; a zeroed field is therefore not a valid collider
  // type.
  EXPECT_THROW(variant_description(static_cast<ColliderType>(0)), InternalFault);
  // The leading :: selects the global C enum. 4 is one past the last variant, Error = 3.
  EXPECT_THROW(variant_description(static_cast<::Error>(4)), InternalFault);
}

// Checks the callback's name, its parameters as pairs of name and notation, and a void result.
// Parameter order counts, because the vectors are compared whole.
TEST(TypeRowsTest, CallbacksHaveASignatureAndNothingElse) {
  const struct {
    const char* type;
    std::vector<std::pair<std::string, std::string>> params;
  } cases[] = {
      {"LogCallback", {{"msg", "LogMessage"}}},
      {"ErrorCallback", {{"error", "Error"}, {"user_data", "void*"}}},
      {"DataCallback", {{"data", "Sliceu8"}}},
  };
  for (const auto& c : cases) {
    // The inner std::get throws unless the pattern is a callback, so a callback described as a
    // bare function pointer would fail here.
    const auto& callback =
        std::get<CallbackPattern>(std::get<PatternType>(interface_type(c.type).value).value);
    EXPECT_EQ(callback.name, c.type);
    std::vector<std::pair<std::string, std::string>> params;
    for (const auto& p : callback.signature.params) params.emplace_back(p.name, notation(*p.type));
    EXPECT_EQ(params, c.params) << c.type;
    EXPECT_EQ(*callback.signature.result, TypeDescription::primitive(PrimitiveKind::Void));
  }
  const auto& error_callback =
      std::get<CallbackPattern>(std::get<PatternType>(interface_type("ErrorCallback").value).value);
  EXPECT_EQ(error_callback.signature.params[1].type->kind(), TypeKind::MutPointer);
  // Compares full descriptions where the table compared only the text "Error": the parameter must
  // carry the same variants and documentation as the header type.
  EXPECT_EQ(*error_callback.signature.params[0].type, interface_type("Error"));
}

}  // namespace
}  // namespace tamsil::describe
