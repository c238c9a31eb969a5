// The slice, mutable-slice and option instances, and the two generic result
// structures TimeValue and TimesValues.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "describe/support/interface.hpp"
#include "describe/support/notation.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {
namespace {

using Lines = std::vector<std::string>;

// Instance name and the notation of its element type.
const std::map<std::string, std::string>& slices() {
  // Built on the first call and kept until the program ends, so callers may hold references to its
  // entries. The element is written in the notation of the descriptions, such as "u8". SliceMuti64
  // is left out because its data pointer is not const; it has a test of its own. A new slice in
  // the interface needs an entry here and a higher count in the test of the totals.
  static const std::map<std::string, std::string> instances = {
      {"Sliceu8", "u8"},
      {"Sliceu32", "u32"},
      {"Sliceu64", "u64"},
      {"Slicei32", "i32"},
      {"Slicei64", "i64"},
      {"SliceVector3f32", "Vector3f32"},
      {"SliceTrackedData", "TrackedData"},
      {"SliceWellKnownTypedTrack", "WellKnownTypedTrack"},
      {"SliceTrackedWellKnownInfo", "TrackedWellKnownInfo"},
      {"SliceMesh", "Mesh"},
      {"SliceEntityLabel", "EntityLabel"},
      {"SliceInstanceLifetime", "InstanceLifetime"},
      {"SliceObjectPose", "ObjectPose"},
      {"SliceObjectMesh", "ObjectMesh"},
      {"SliceCameraPose", "CameraPose"},
      {"SliceStereoProjections", "StereoProjections"},
      {"SliceStereoViews", "StereoViews"},
      {"SliceColliderShape", "ColliderShape"},
      {"SliceColliderPose", "ColliderPose"},
      {"SliceGizmo3D", "Gizmo3D"},
      {"SliceImageData", "ImageData"},
      {"SliceControllerButtonState", "ControllerButtonState"},
      {"SliceControllerPose", "ControllerPose"},
      {"SliceVideoFrame", "VideoFrame"},
  };
  return instances;
}

// Same layout as the slices. The element may itself be an instance of a generic structure:
// "OptionTimeValueBlinkState" holds a "TimeValueBlinkState", whereas "OptionBinocularGaze" holds
// the plain record without a time.
const std::map<std::string, std::string>& options() {
  static const std::map<std::string, std::string> instances = {
      {"Optionu32", "u32"},
      {"OptionBinocularGaze", "BinocularGaze"},
      {"OptionPupilSizeAbsolute", "PupilSizeAbsolute"},
      {"OptionConvergenceDistance", "ConvergenceDistance"},
      {"OptionEntrancePupilData", "EntrancePupilData"},
      {"OptionTimeValueCombinedGaze", "TimeValueCombinedGaze"},
      {"OptionTimeValueBinocularGaze", "TimeValueBinocularGaze"},
      {"OptionTimeValueEyeTrackerDeviceTimestamp", "TimeValueEyeTrackerDeviceTimestamp"},
      {"OptionTimeValueConvergenceDistance", "TimeValueConvergenceDistance"},
      {"OptionTimeValuePositionGuide", "TimeValuePositionGuide"},
      {"OptionTimeValuePupilSizeAbsolute", "TimeValuePupilSizeAbsolute"},
      {"OptionTimeValueBlinkState", "TimeValueBlinkState"},
      {"OptionTimeValueEntrancePupilData", "TimeValueEntrancePupilData"},
      {"OptionVideoFrameDescriptor", "VideoFrameDescriptor"},
      {"OptionVideoFrame", "VideoFrame"},
  };
  return instances;
}

// Checks one field of a slice or an option. The field must be private and have exactly one line of
// text. `where` is printed with a failure, since the same checks run for many instances. The
// fields of TimesValues are public and are therefore checked by hand in their own test.
void expect_field(const FieldDescription& field, const char* name, const std::string& type,
                  const char* doc, const std::string& where) {
  EXPECT_EQ(field.name, name) << where;
  EXPECT_EQ(field.visibility, Visibility::Private) << where;
  EXPECT_EQ(notation(*field.type), type) << where;
  EXPECT_EQ(field.doc.lines, Lines{doc}) << where;
}

TEST(PatternTypesTest, TheInterfaceHas24Slices1MutableSliceAnd15Options) {
  std::map<PatternKind, std::vector<std::string>> found;
  for (const auto& type : interface_types()) {
    // Keeps only the patterns that are backed by a structure. The test for TypeKind::Pattern also
    // drops plain structures, so that pattern_kind() holds a value when it is dereferenced on the
    // next line.
    if (type.structure_record() != nullptr && type.kind() == TypeKind::Pattern) {
      found[*type.pattern_kind()].push_back(notation(type));
    }
  }
  // operator[] creates an empty list for a kind that was not found, so a missing kind fails on its
  // size.
  EXPECT_EQ(found[PatternKind::Slice].size(), 24u);
  EXPECT_EQ(found[PatternKind::SliceMut], std::vector<std::string>{"SliceMuti64"});
  EXPECT_EQ(found[PatternKind::Option].size(), 15u);
  // Together with the count of 24 and the names being unique, this shows that the interface and
  // the table hold the same slices. The options work the same way with 15.
  for (const auto& name : found[PatternKind::Slice]) EXPECT_EQ(slices().count(name), 1u) << name;
  for (const auto& name : found[PatternKind::Option]) EXPECT_EQ(options().count(name), 1u) << name;
}

TEST(PatternTypesTest, SliceInstances) {
  for (const auto& [name, element] : slices()) {
    const TypeDescription& slice = interface_type(name);
    // Must come before the record is dereferenced, as a type of another kind may have no structure
    // record. A failed ASSERT leaves the whole test, so the instances after it in the map are not
    // checked in that run.
    ASSERT_EQ(slice.pattern_kind(), PatternKind::Slice) << name;
    const StructRecord& record = *slice.structure_record();
    EXPECT_EQ(record.name, name);
    EXPECT_EQ(record.ns, "");
    EXPECT_EQ(record.doc.lines,
              Lines{"A pointer to an array of data someone else owns which may not be modified."});
    // Guards the two index accesses below, which would read past the end of a shorter list.
    ASSERT_EQ(record.fields.size(), 2u) << name;
    // For "Sliceu8" the expected type is "const u8*": the elements are const, which is what sets
    // these instances apart from the mutable slice.
    expect_field(record.fields[0], "data", "const " + element + "*",
                 "Pointer to start of immutable data.", name);
    expect_field(record.fields[1], "len", "u64", "Number of elements.", name);
  }
}

TEST(PatternTypesTest, TheMutableSlice) {
  const TypeDescription& slice = interface_type("SliceMuti64");
  ASSERT_EQ(slice.pattern_kind(), PatternKind::SliceMut);
  const StructRecord& record = *slice.structure_record();
  EXPECT_EQ(record.ns, "");
  EXPECT_EQ(record.doc.lines,
            Lines{"A pointer to an array of data someone else owns which may be modified."});
  ASSERT_EQ(record.fields.size(), 2u);
  expect_field(record.fields[0], "data", "i64*", "Pointer to start of mutable data.", "data");
  expect_field(record.fields[1], "len", "u64", "Number of elements.", "len");
  // The notation already shows the missing const. These two checks make sure that the kind of the
  // pointer differs as well, using the mutable and the immutable slice of the same element, i64.
  EXPECT_EQ(record.fields[0].type->kind(), TypeKind::MutPointer);
  EXPECT_EQ(interface_type("Slicei64").structure_record()->fields[0].type->kind(),
            TypeKind::ConstPointer);
}

TEST(PatternTypesTest, OptionInstances) {
  for (const auto& [name, element] : options()) {
    const TypeDescription& option = interface_type(name);
    ASSERT_EQ(option.pattern_kind(), PatternKind::Option) << name;
    const StructRecord& record = *option.structure_record();
    EXPECT_EQ(record.name, name);
    EXPECT_EQ(record.ns, "");
    EXPECT_EQ(record.doc.lines, Lines{"Option type containing boolean flag and maybe valid data."});
    ASSERT_EQ(record.fields.size(), 2u) << name;
    expect_field(record.fields[0], "t", element, "Element that is maybe valid.", name);
    // The flag is expected as a plain "u8" and not as a boolean type.
    expect_field(record.fields[1], "is_some", "u8", "Byte where `1` means element `t` is valid.",
                 name);
    // The value itself, not a pointer to it.
    if (record.fields[0].type->kind() != TypeKind::Primitive) {
      // Compares the whole description and not just its notation. Primitives have no row in the
      // interface, so for "Optionu32" the notation checked above has to do.
      EXPECT_EQ(*record.fields[0].type, interface_type(element)) << name;
    }
  }
}

TEST(PatternTypesTest, TimeValueInstances) {
  const char* values[] = {"CombinedGaze",        "BinocularGaze",    "EyeTrackerDeviceTimestamp",
                          "ConvergenceDistance", "PositionGuide",    "PupilSizeAbsolute",
                          "BlinkState",          "EntrancePupilData"};
  // The loop variable is a std::string so that the literal "TimeValue" can be joined to it; two C
  // strings cannot be added.
  for (const std::string value : values) {
    const std::string name = "TimeValue" + value;
    const TypeDescription& type = interface_type(name);
    ASSERT_EQ(type.kind(), TypeKind::Struct) << name;
    const StructRecord& record = *type.structure_record();
    EXPECT_EQ(record.ns, "");
    // The leading space is part of the expected text. The texts of the slices and options have
    // none, and the comparison is exact.
    EXPECT_EQ(record.doc.lines, Lines{" Contains a single value and its time."});
    ASSERT_EQ(record.fields.size(), 2u);
    EXPECT_EQ(record.fields[0].name, "time");
    EXPECT_EQ(notation(*record.fields[0].type), "i64");
    EXPECT_EQ(record.fields[0].doc.lines, Lines{" Timestamp of the value, in microseconds."});
    EXPECT_EQ(record.fields[1].name, "value");
    // The nested value must equal the row of its own type in full, so "TimeValueBlinkState" holds
    // precisely what interface_type("BlinkState") gives.
    EXPECT_EQ(*record.fields[1].type, interface_type(value)) << name;
    EXPECT_EQ(record.fields[1].doc.lines, Lines{" Actual value at the given time."});
  }
}

TEST(PatternTypesTest, TimesValuesInstancesHoldTwoSlicesAndNoElement) {
  const char* elements[] = {
      "InstanceLifetime",  "ObjectPose",  "ObjectMesh",    "u32",          "CameraPose",
      "StereoProjections", "StereoViews", "ColliderShape", "ColliderPose", "Gizmo3D"};
  size_t instances = 0;
  for (const auto& type : interface_types()) {
    // "TimeValue..." names are not counted, since they differ from this prefix at the fifth
    // letter. The total must match the list above, so an instance added to the interface fails
    // here until its element is listed.
    if (notation(type).rfind("TimesValues", 0) == 0) ++instances;
  }
  EXPECT_EQ(instances, std::size(elements));
  for (const std::string element : elements) {
    const std::string name = "TimesValues" + element;
    const TypeDescription& type = interface_type(name);
    ASSERT_EQ(type.kind(), TypeKind::Struct) << name;
    const StructRecord& record = *type.structure_record();
    EXPECT_EQ(record.ns, "");
    // Only the shape of the text is fixed here: four lines, the second one empty. The size is
    // asserted first because the next line reads index 1.
    ASSERT_EQ(record.doc.size(), 4u) << name;
    EXPECT_EQ(record.doc.lines[1], "");
    ASSERT_EQ(record.fields.size(), 2u) << name;
    EXPECT_EQ(record.fields[0].name, "times");
    EXPECT_EQ(record.fields[0].visibility, Visibility::Public);
    // The times are a Slicei64 whatever the element is. Only the second field follows the generic
    // argument: "TimesValuesu32" has values of type "Sliceu32".
    EXPECT_EQ(*record.fields[0].type, interface_type("Slicei64"));
    EXPECT_EQ(record.fields[0].doc.lines, Lines{" Timestamp in microseconds."});
    EXPECT_EQ(record.fields[1].name, "values");
    EXPECT_EQ(record.fields[1].visibility, Visibility::Public);
    EXPECT_EQ(*record.fields[1].type, interface_type("Slice" + element)) << name;
    EXPECT_EQ(record.fields[1].doc.lines, Lines{" Values at the times above."});
  }
  // The text belongs to the generic structure and must not depend on the argument, which is a
  // primitive in one case and a structure in the other.
  EXPECT_EQ(interface_type("TimesValuesu32").structure_record()->doc,
            interface_type("TimesValuesGizmo3D").structure_record()->doc);
}

TEST(PatternTypesTest, NamesAreComposedFromTheGenericArgument) {
  // These checks start from the C++ type instead of looking a row up by name. The name is the
  // generic one followed by the name of its argument, so Vector3 of f32 gives "Vector3f32", and
  // nesting repeats the step: Option, TimeValue and CombinedGaze give
  // "OptionTimeValueCombinedGaze".
  EXPECT_EQ(notation(type_description<Vector3f32>()), "Vector3f32");
  EXPECT_EQ(notation(type_description<Matrix4f32>()), "Matrix4f32");
  EXPECT_EQ(notation(type_description<Rayf32>()), "Rayf32");
  EXPECT_EQ(notation(type_description<Quaternionf32>()), "Quaternionf32");
  EXPECT_EQ(notation(type_description<TimesValuesu32>()), "TimesValuesu32");
  EXPECT_EQ(notation(type_description<TimeValueEyeTrackerDeviceTimestamp>()),
            "TimeValueEyeTrackerDeviceTimestamp");
  EXPECT_EQ(notation(type_description<OptionTimeValueCombinedGaze>()),
            "OptionTimeValueCombinedGaze");
  EXPECT_EQ(notation(type_description<SliceMuti64>()), "SliceMuti64");
}

}  // namespace
}  // namespace tamsil::describe
