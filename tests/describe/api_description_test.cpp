#include "describe/api_description.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "describe/services.hpp"
#include "describe/support/notation.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {
namespace {

FunctionDescription function(std::string name, TypeDescription result,
                             std::vector<TypeDescription> params, std::string ns = "") {
  Signature signature{{}, std::move(result)};
  for (size_t i = 0; i < params.size(); ++i) {
    signature.params.push_back(ParameterDescription{"p" + std::to_string(i), std::move(params[i])});
  }
  return FunctionDescription{std::move(name), DocLines::from_lines({" Doc."}), std::move(ns),
                             std::move(signature)};
}

std::vector<std::string> notations(const std::vector<TypeDescription>& types) {
  std::vector<std::string> out;
  for (const auto& type : types) out.push_back(notation(type));
  return out;
}

std::vector<std::string> names(const std::vector<FunctionDescription>& functions) {
  std::vector<std::string> out;
  for (const auto& f : functions) out.push_back(f.name);
  return out;
}

// The types reached from the functions, by the test helper's own walk.
std::vector<TypeDescription> reached(const std::vector<FunctionDescription>& functions) {
  std::vector<const TypeDescription*> all;
  for (const auto& f : functions) {
    walk(*f.signature.result, all);
    for (const auto& p : f.signature.params) walk(*p.type, all);
  }
  std::set<TypeDescription> unique;
  for (const auto* type : all) unique.insert(*type);
  return {unique.begin(), unique.end()};
}

bool strictly_ascending(const std::vector<TypeDescription>& types) {
  return std::adjacent_find(types.begin(), types.end(),
                            [](const auto& a, const auto& b) { return !(a < b); }) == types.end();
}

TEST(ApiDescriptionTest, TypeListHoldsEveryReachedTypeOnceInTypeOrder) {
  const std::vector<FunctionDescription> functions = {
      function("list", type_description<SliceMesh>(), {type_description<WorldReader**>()}),
      function("move", type_description<::Error>(),
               {type_description<const Vector3f32*>(), type_description<Vector3f32>(),
                type_description<WorldReader*>()}),
  };
  const ApiDescription api = ApiDescription::build(functions, {}, {}, {});
  EXPECT_EQ(api.types, reached(functions));
  EXPECT_TRUE(strictly_ascending(api.types));

  const std::vector<std::string> listed = notations(api.types);
  for (const char* expected :
       {"WorldReader**", "WorldReader*", "WorldReader", "SliceMesh", "const Mesh*", "Mesh", "u64",
        "Vector3f32", "const Vector3f32*", "f32", "Error", "SliceVector3f32", "Slicei32", "i32"}) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), expected), 1) << expected;
  }
  // A slice is listed as its pattern and the error enumeration as its
  // pattern, never as the structure or enumeration inside them.
  for (const auto& type : api.types) {
    EXPECT_NE(type.kind(), TypeKind::Enum) << notation(type);
    if (type.kind() == TypeKind::Struct) {
      EXPECT_NE(notation(type), "SliceMesh");
    }
  }
  const auto mine = std::find(listed.begin(), listed.end(), "Error");
  ASSERT_NE(mine, listed.end());
  EXPECT_EQ(api.types[mine - listed.begin()].pattern_kind(), PatternKind::ErrorEnum);
}

TEST(ApiDescriptionTest, ExtraTypesAndSignaturesOfCallbacksAreCollected) {
  const ApiDescription api = ApiDescription::build(
      {function("f", TypeDescription::primitive(PrimitiveKind::Void), {})}, {}, {},
      {type_description<ErrorCallback>(),
       TypeDescription::fn_pointer(
           Signature{{ParameterDescription{"x", type_description<const float*>()}},
                     type_description<int16_t>()})});
  EXPECT_EQ(notations(api.types),
            (std::vector<std::string>{"void", "i16", "f32", "fn", "const f32*", "void*", "Error",
                                      "ErrorCallback"}));
}

TEST(ApiDescriptionTest, NamespacesComeFromTypesThatCarryOneFunctionsAndConstants) {
  const TypeDescription u8 = TypeDescription::primitive(PrimitiveKind::U8);
  const struct {
    std::vector<FunctionDescription> functions;
    std::vector<ConstantDescription> constants;
    std::vector<std::string> namespaces;
  } cases[] = {
      // Primitives and pointers carry no namespace.
      {{function("f", u8, {type_description<const uint8_t*>()}, "x")}, {}, {"x"}},
      {{function("f", u8, {}, "x")}, {{"C", uint8_t{1}, "b"}}, {"b", "x"}},
      // A slice's structure is in the empty namespace, Vector3f32 in "common".
      {{function("f", type_description<Sliceu8>(), {}, "x")}, {}, {"", "x"}},
      {{function("f", type_description<Vector3f32>(), {}, "x")}, {}, {"common", "x"}},
      {{function("f", type_description<::Error>(), {}, "")},
       {{"C", 1.0, "common"}},
       {"", "common"}},
      // Bytewise, the shorter first.
      {{function("f", u8, {}, "ab"), function("g", u8, {}, "a"), function("h", u8, {}, "B")},
       {},
       {"B", "a", "ab"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApiDescription::build(c.functions, c.constants, {}, {}).namespaces, c.namespaces);
  }
}

TEST(ApiDescriptionTest, GivenListsKeepTheirOrder) {
  const TypeDescription u8 = TypeDescription::primitive(PrimitiveKind::U8);
  const std::vector<FunctionDescription> functions = {function("z", u8, {}), function("a", u8, {})};
  const std::vector<ConstantDescription> constants = {{"Z", int64_t{-1}, ""}, {"A", true, ""}};
  const std::vector<ServiceDescription> services = {multiple_files_service(),
                                                    world_connector_service()};
  const ApiDescription api = ApiDescription::build(functions, constants, services, {});
  EXPECT_EQ(api.functions, functions);
  EXPECT_EQ(api.constants, constants);
  EXPECT_EQ(api.services, services);
}

ServiceDescription hand_made_service(const std::string& prefix, size_t constructors,
                                     size_t methods) {
  const TypeDescription handle = TypeDescription::opaque(OpaqueRecord{prefix + "Handle", {}, ""});
  const TypeDescription out = TypeDescription::mut_pointer(TypeDescription::mut_pointer(handle));
  std::vector<FunctionDescription> constructor_list;
  for (size_t i = 0; i < constructors; ++i) {
    constructor_list.push_back(
        function(prefix + "_new" + std::to_string(i), type_description<::Error>(), {out}));
  }
  std::vector<FunctionDescription> method_list;
  for (size_t i = 0; i < methods; ++i) {
    method_list.push_back(function(prefix + "_method" + std::to_string(i),
                                   TypeDescription::primitive(PrimitiveKind::Void),
                                   {TypeDescription::mut_pointer(handle)}));
  }
  return ServiceDescription::make(std::move(constructor_list),
                                  function(prefix + "_destroy", type_description<::Error>(), {out}),
                                  std::move(method_list));
}

TEST(ApiDescriptionTest, AssemblyListsEachServiceDestructorFirst) {
  const TypeDescription u8 = TypeDescription::primitive(PrimitiveKind::U8);
  const ApiDescription api = assemble_api(
      {function("free1", u8, {}), function("free2", u8, {})},
      {hand_made_service("a", 2, 1), hand_made_service("b", 1, 0), hand_made_service("c", 1, 2)});
  EXPECT_EQ(names(api.functions),
            (std::vector<std::string>{"free1", "free2", "a_destroy", "a_new0", "a_new1",
                                      "a_method0", "b_destroy", "b_new0", "c_destroy", "c_new0",
                                      "c_method0", "c_method1"}));
  ASSERT_EQ(api.services.size(), 3u);
  EXPECT_EQ(api.services[0].handle_name, "aHandle");
  EXPECT_EQ(api.services[2].handle_name, "cHandle");
  EXPECT_TRUE(api.constants.empty());
  EXPECT_EQ(api.types, reached(api.functions));
}

TEST(ApiDescriptionTest, AssemblyOfTheFreeFunctionsAndTheWriterConnectorAndFilesServices) {
  const ApiDescription api =
      assemble_api(free_function_descriptions(),
                   {world_writer_service(), world_connector_service(), multiple_files_service()});
  ASSERT_EQ(api.functions.size(), 50u);
  const struct {
    size_t position;  // 1-based
    const char* name;
  } positions[] = {
      {1, "init_logging"},
      {3, "api_guard"},
      {9, "quaternion_from_angle_axis"},
      {10, "world_writer_destroy"},
      {11, "world_writer_from_uri"},
      {12, "world_writer_from_callback"},
      {13, "world_writer_handle_io"},
      {17, "world_writer_headset_views"},
      {18, "world_writer_headset_projections"},
      {39, "world_writer_generic_data"},
      {40, "world_connector_destroy"},
      {41, "world_connector_from_file"},
      {44, "world_connector_connection_state"},
      {47, "world_connector_check_compatible"},
      {48, "multiple_files_destroy"},
      {49, "multiple_files_new"},
      {50, "multiple_files_add_file"},
  };
  for (const auto& p : positions) EXPECT_EQ(api.functions[p.position - 1].name, p.name);
  EXPECT_EQ(api.functions[9], api.services[0].destructor);
  EXPECT_EQ(api.namespaces, (std::vector<std::string>{"", "common"}));
  EXPECT_TRUE(api.constants.empty());

  EXPECT_EQ(api.types, reached(api.functions));
  EXPECT_TRUE(strictly_ascending(api.types));
  const std::vector<std::string> listed = notations(api.types);
  EXPECT_EQ(
      std::vector<std::string>(listed.begin(), listed.begin() + 9),
      (std::vector<std::string>{"void", "bool", "u8", "u16", "u32", "u64", "i32", "i64", "f32"}));
  EXPECT_EQ(std::vector<std::string>(listed.end() - 2, listed.end()),
            (std::vector<std::string>{"DataCallback", "LogCallback"}));
  std::vector<std::string> opaque;
  for (const auto& type : api.types) {
    if (type.kind() == TypeKind::Opaque) opaque.push_back(notation(type));
  }
  EXPECT_EQ(opaque, (std::vector<std::string>{"MultipleFiles", "WorldConnector", "WorldWriter"}));

  EXPECT_EQ(
      assemble_api(free_function_descriptions(),
                   {world_writer_service(), world_connector_service(), multiple_files_service()}),
      api);
}

}  // namespace
}  // namespace tamsil::describe
