// Every C type of the header has one description, and every description of a
// type, wherever it is nested, is the same.
#include "describe/interface_types.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "describe/support/interface.hpp"
#include "describe/support/notation.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {
namespace {

// True for the types that carry a name of their own and so have a row in interface_types().
// Primitives, pointers and the three patterns AsciiString, GuardValue and Bool give false. The
// walk over nested types below filters with this function, and its final size check holds only
// while exactly the types with a row pass.
bool is_named(const TypeDescription& type) {
  switch (type.kind()) {
    case TypeKind::Enum:
    case TypeKind::Opaque:
    case TypeKind::Struct:
      return true;
    case TypeKind::Pattern:
      return type.pattern_kind() != PatternKind::AsciiString &&
             type.pattern_kind() != PatternKind::GuardValue &&
             type.pattern_kind() != PatternKind::Bool;
    default:
      return false;
  }
}

// The name that follows `prefix` at the start of `line`, up to the first
// character that cannot be part of a C name; empty when the line does not
// start with `prefix`.
std::string name_after(const std::string& line, const std::string& prefix) {
  // rfind with position 0 can match only at the start of the line, so this is a starts-with test
  // that does not search the rest of the line.
  if (line.rfind(prefix, 0) != 0) return "";
  size_t end = prefix.size();
  // The cast is needed because std::isalnum is undefined for negative char values. With the
  // 15-character prefix "typedef struct " and the line "typedef struct Foo {", `end` runs from 15
  // to 18 and the result is "Foo".
  while (end < line.size() &&
         (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) {
    ++end;
  }
  return line.substr(prefix.size(), end - prefix.size());
}

// The C type names that the header declares at the start of a line: its
// structures, opaque types, enumerations, callbacks and the instances of its
// slice, option and series macros.
std::set<std::string> header_type_names() {
  // The header is found relative to the test data: "/x/tests/data" becomes "/x/include/tamsil.h".
  // If "/tests/data" does not occur, the whole path is kept and the header is looked for beneath
  // it.
  std::string path = TAMSIL_TEST_DATA_DIR;
  path = path.substr(0, path.rfind("/tests/data")) + "/include/tamsil.h";
  std::ifstream in(path);
  // An ASSERT cannot stand here, since it needs a function that returns void. When the file does
  // not open, the loop reads nothing and the empty set also fails the comparisons of the caller.
  EXPECT_TRUE(in.good()) << path;
  // Each prefix runs up to the character before the name. The opening parenthesis keeps
  // "TAMSIL_SLICE(" from matching a line with "TAMSIL_SLICE_MUT(", so at most one prefix fits a
  // line.
  const char* prefixes[] = {
      "typedef struct ",   "TAMSIL_ENUM(",   "typedef void (*",    "TAMSIL_SLICE(",
      "TAMSIL_SLICE_MUT(", "TAMSIL_OPTION(", "TAMSIL_TIME_VALUE(", "TAMSIL_TIMES_VALUES(",
  };
  // A set, so a name that is declared on several lines counts once.
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    for (const char* prefix : prefixes) {
      const std::string name = name_after(line, prefix);
      if (!name.empty()) names.insert(name);
    }
  }
  return names;
}

TEST(InterfaceTypesTest, EveryTypeOfTheHeaderIsDescribedOnce) {
  std::vector<std::string> described;
  // The names go into a vector first, because a set alone would hide a type that is listed twice.
  for (const auto& type : interface_types()) described.push_back(notation(type));
  const std::set<std::string> unique(described.begin(), described.end());
  EXPECT_EQ(unique.size(), described.size()) << "a type is listed twice";

  const std::set<std::string> declared = header_type_names();
  // The fixed count catches a type that vanishes from the header and the descriptions together,
  // which the comparison of the two sets would let pass.
  EXPECT_EQ(declared.size(), 128u);
  EXPECT_EQ(unique, declared);
}

TEST(InterfaceTypesTest, EveryReachableTypeHasExactlyOneDistinctDescription) {
  // Maps a name to the different descriptions found under it. They are compared by value with a
  // linear search, as only equality is needed.
  std::map<std::string, std::vector<TypeDescription>> seen;
  for (const auto& root : interface_types()) {
    std::vector<const TypeDescription*> reached;
    walk(root, reached);
    for (const auto* type : reached) {
      if (!is_named(*type)) continue;
      auto& distinct = seen[notation(*type)];
      if (std::find(distinct.begin(), distinct.end(), *type) == distinct.end()) {
        distinct.push_back(*type);
      }
    }
  }
  for (const auto& [name, distinct] : seen) {
    EXPECT_EQ(distinct.size(), 1u) << name << " is described in " << distinct.size() << " ways";
    // front() has an element for every key: a new key starts with an empty list, so the search
    // finds nothing and the description is added at once.
    EXPECT_EQ(distinct.front(), interface_type(name)) << name << " differs from its own row";
  }
  // Nested Rayf32, Vector3f32, EntityFrameTransform and Shape are all there.
  EXPECT_EQ(seen.size(), interface_types().size());
}

TEST(InterfaceTypesTest, TwoBuildsAreEqual) {
  // Compares two separate calls by value, so a result that changes from one call to the next would
  // show up here.
  EXPECT_EQ(interface_type_descriptions(), interface_type_descriptions());
  EXPECT_EQ(type_description<Vector3f32>(), type_description<Vector3f32>());
  EXPECT_EQ(type_description<Gizmo3D>(), interface_type("Gizmo3D"));
}

TEST(InterfaceTypesTest, KindsOfTheHeaderTypes) {
  const std::set<std::string> enums = {
      "LogLevel",  "WellKnownType", "TrackedData",      "BlinkStatePerEye",    "ColliderType",
      "ShapeType", "XRInputDevice", "ImageFormat",      "VideoFormat",         "VideoTrack",
      "FrameType", "LookedAtWith",  "CoordinateSystem", "ConnectionReadyState"};
  const std::set<std::string> opaques = {"WorldConnector", "WorldReader", "WorldView",
                                         "WorldWriter", "MultipleFiles"};
  const std::set<std::string> callbacks = {"LogCallback", "ErrorCallback", "DataCallback"};
  const auto has_prefix = [](const std::string& name, const char* prefix) {
    return name.rfind(prefix, 0) == 0;
  };
  // Counts what no other branch claims. Of the 128 header types, 14 enumerations, 5 opaque types,
  // 3 callbacks, Error, 24 slices, 1 mutable slice and 15 options leave 65.
  size_t structs = 0;
  for (const auto& type : interface_types()) {
    const std::string name = notation(type);
    if (enums.count(name)) {
      EXPECT_EQ(type.kind(), TypeKind::Enum) << name;
    } else if (opaques.count(name)) {
      EXPECT_EQ(type.kind(), TypeKind::Opaque) << name;
    } else if (callbacks.count(name)) {
      EXPECT_EQ(type.pattern_kind(), PatternKind::Callback) << name;
    } else if (name == "Error") {
      EXPECT_EQ(type.pattern_kind(), PatternKind::ErrorEnum);
    } else if (has_prefix(name, "SliceMut")) {
      // This branch must come before the one for "Slice", because "SliceMuti64" starts with both
      // prefixes.
      EXPECT_EQ(type.pattern_kind(), PatternKind::SliceMut) << name;
    } else if (has_prefix(name, "Slice")) {
      EXPECT_EQ(type.pattern_kind(), PatternKind::Slice) << name;
    } else if (has_prefix(name, "Option")) {
      EXPECT_EQ(type.pattern_kind(), PatternKind::Option) << name;
    } else {
      // A new enumeration, opaque type or callback that is missing from the sets above ends up
      // here and fails with its name.
      EXPECT_EQ(type.kind(), TypeKind::Struct) << name;
      ++structs;
    }
  }
  EXPECT_EQ(structs, 65u);
}

TEST(InterfaceTypesTest, NamespacesOfTheHeaderTypes) {
  const std::set<std::string> common = {"Vector3f32",    "Point2f32",           "Point3f32",
                                        "Quaternionf32", "Matrix4f32",          "Rayf32",
                                        "LogLevel",      "LoggerConfiguration", "LogMessage",
                                        "Error",         "FrameType",           "FrameMeta"};
  for (const auto& type : interface_types()) {
    const std::string name = notation(type);
    // An absent namespace and an empty one are different results: callbacks, primitives and
    // pointers have none at all, while a type outside `common` reports the empty string.
    if (type.pattern_kind() == PatternKind::Callback) {
      EXPECT_EQ(type.namespace_name(), std::nullopt) << name;
    } else if (common.count(name)) {
      EXPECT_EQ(type.namespace_name(), "common") << name;
    } else {
      EXPECT_EQ(type.namespace_name(), "") << name;
    }
  }
  EXPECT_EQ(type_description<float>().namespace_name(), std::nullopt);
  EXPECT_EQ(type_description<const char*>().namespace_name(), std::nullopt);
}

}  // namespace
}  // namespace tamsil::describe
