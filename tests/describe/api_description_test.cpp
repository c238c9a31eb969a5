/*
 * Tests how an ApiDescription is put together, first from small hand-made inputs and then for the
 * real interface. The build step takes functions, constants, services and extra types, keeps the
 * given lists as they are, and derives the type list and the namespaces from them. The expected
 * type list comes from a separate walk over the same signatures, so the two collections check each
 * other. Assembly turns free functions and services into one flat function list, and the last
 * three tests pin the order, shape and types of that list for the whole interface. The tests share
 * no state, since each one builds its own description.
 */
#include "describe/api_description.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "describe/services.hpp"
#include "describe/support/functions.hpp"
#include "describe/support/notation.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {
namespace {

// Parameters are named by position, so two types give p0 and p1. Every function gets the same
// one-line documentation, which leaves name, types and namespace as the only differences between
// two of them.
FunctionDescription function(std::string name, TypeDescription result,
                             std::vector<TypeDescription> params, std::string ns = "") {
  Signature signature{{}, std::move(result)};
  for (size_t i = 0; i < params.size(); ++i) {
    signature.params.push_back(ParameterDescription{"p" + std::to_string(i), std::move(params[i])});
  }
  return FunctionDescription{std::move(name), DocLines::from_lines({" Doc."}), std::move(ns),
                             std::move(signature)};
}

// The result has the same order and length as the input, so a position found in it is also valid
// in the type list.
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
  // These pointers refer into the types held by `functions`, so nothing may change that list
  // before the set below has copied the values.
  std::vector<const TypeDescription*> all;
  for (const auto& f : functions) {
    walk(*f.signature.result, all);
    for (const auto& p : f.signature.params) walk(*p.type, all);
  }
  // The set drops duplicates by value, which the pointers could not do because equal types sit at
  // different addresses. It also yields the types in ascending order, so the result can be
  // compared directly with the built list.
  std::set<TypeDescription> unique;
  for (const auto* type : all) unique.insert(*type);
  return {unique.begin(), unique.end()};
}

// The search stops at the first neighbours where the left is not less than the right. Equal
// neighbours count as a failure too, so a true result proves both the order and the absence of
// duplicates. A list of no or one type passes.
bool strictly_ascending(const std::vector<TypeDescription>& types) {
  return std::adjacent_find(types.begin(), types.end(),
                            [](const auto& a, const auto& b) { return !(a < b); }) == types.end();
}

// Several of the types expected below appear in no signature. Mesh, u64 and i32, for example, can
// be found only by following pointees and the contents of structures and patterns.
TEST(ApiDescriptionTest, TypeListHoldsEveryReachedTypeOnceInTypeOrder) {
  const std::vector<FunctionDescription> functions = {
      function("list", type_description<SliceMesh>(), {type_description<WorldReader**>()}),
      function("move", type_description<::Error>(),
               {type_description<const Vector3f32*>(), type_description<Vector3f32>(),
                type_description<WorldReader*>()}),
  };
  // The arguments are functions, constants, services and extra types, in that order. With the last
  // three empty, whatever is listed was reached from the two functions.
  const ApiDescription api = ApiDescription::build(functions, {}, {}, {});
  EXPECT_EQ(api.types, reached(functions));
  EXPECT_TRUE(strictly_ascending(api.types));

  const std::vector<std::string> listed = notations(api.types);
  for (const char* expected :
       {"WorldReader**", "WorldReader*", "WorldReader", "SliceMesh", "const Mesh*", "Mesh", "u64",
        "Vector3f32", "const Vector3f32*", "f32", "Error", "SliceVector3f32", "Slicei32", "i32"}) {
    // A count of exactly one catches a missing type as well as two different types written the
    // same way, which the ordering check alone would let through.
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
  // The offset of the match is used as an index into api.types, so the match must be asserted
  // first; otherwise a missing entry would index one past the end.
  const auto mine = std::find(listed.begin(), listed.end(), "Error");
  ASSERT_NE(mine, listed.end());
  EXPECT_EQ(api.types[mine - listed.begin()].pattern_kind(), PatternKind::ErrorEnum);
}

// The only function contributes just void, so everything else must come from the extra types. The
// function pointer yields i16 from its result and const f32* and f32 from its parameter, while
// void* and Error are reached through ErrorCallback. Comparing the whole list also proves that
// nothing further is added.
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

// Expected namespaces are written in sorted order, whatever the order of the functions. In the
// last case "ab" is given first and comes out last, and "B" precedes "a" because its byte value is
// 66 against 97, so case is not folded.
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

// Unlike types and namespaces, these lists are not sorted. Each input is deliberately out of name
// order, z before a and Z before A, and the services stand in the reverse of their order in the
// real interface, so any sorting would show.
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

// Follows the shape of the real services: constructors and the destructor take a pointer to a
// pointer to the handle and return Error, while methods take a plain pointer to it. Prefix "a"
// with 2 and 1 gives a_destroy, a_new0, a_new1 and a_method0 on the handle aHandle.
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
  // No handle name is passed here. The name that the assembly test reads back must therefore be
  // derived from the signatures, which is why all of them have to use the same handle type.
  return ServiceDescription::make(std::move(constructor_list),
                                  function(prefix + "_destroy", type_description<::Error>(), {out}),
                                  std::move(method_list));
}

// The counts differ per service so that a mix-up shows. Two free functions plus 4, 2 and 4 service
// functions make the 12 names, and "b" covers a service without methods.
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
  // The types must be collected from the flattened list, so that those used only by service
  // functions, such as the handles, are included.
  EXPECT_EQ(api.types, reached(api.functions));
}

TEST(ApiDescriptionTest, TheFunctionListOfTheInterface) {
  const ApiDescription api = api_description();
  // Asserted rather than expected because the positions below index the list without a bounds
  // check.
  ASSERT_EQ(api.functions.size(), 101u);
  // The positions mark where the groups begin and end. Nine free functions are followed by
  // services of 11, 30, 40, 8 and 3 functions, which start at 10, 21, 51, 91 and 99 and add up to
  // 101. Adding a function shifts every later position.
  const struct {
    size_t position;  // 1-based
    const char* name;
  } positions[] = {
      {1, "init_logging"},
      {3, "api_guard"},
      {9, "quaternion_from_angle_axis"},
      {10, "world_view_destroy"},
      {11, "world_view_for_user"},
      {19, "world_view_frame_number"},
      {20, "world_view_looked_at"},
      {21, "world_writer_destroy"},
      {22, "world_writer_from_uri"},
      {28, "world_writer_headset_views"},
      {29, "world_writer_headset_projections"},
      {49, "world_writer_generic_descriptor"},
      {50, "world_writer_generic_data"},
      {51, "world_reader_destroy"},
      {52, "world_reader_from_connector"},
      {66, "world_reader_latest_headset_projections_for"},
      {67, "world_reader_latest_headset_views_for"},
      {79, "world_reader_image"},
      {90, "world_reader_track_times"},
      {91, "world_connector_destroy"},
      {92, "world_connector_from_file"},
      {99, "multiple_files_destroy"},
      {100, "multiple_files_new"},
      {101, "multiple_files_add_file"},
  };
  for (const auto& p : positions) EXPECT_EQ(api.functions[p.position - 1].name, p.name);

  // The free functions, then each service destructor first, as the services
  // hold them.
  std::vector<FunctionDescription> assembled = free_function_descriptions();
  for (const ServiceDescription& service : api.services) {
    const std::vector<FunctionDescription> own = functions_of(service);
    assembled.insert(assembled.end(), own.begin(), own.end());
  }
  EXPECT_EQ(api.functions, assembled);
  EXPECT_TRUE(api.constants.empty());
  EXPECT_EQ(api.namespaces, (std::vector<std::string>{"", "common"}));
  // Two builds must be equal, because the guard test hashes a description it builds itself and
  // compares that with the value from the library.
  EXPECT_EQ(api_description(), api);
}

TEST(ApiDescriptionTest, TheServicesOfTheInterface) {
  const ApiDescription api = api_description();
  // Rows are matched to services by index, so they follow the order of the interface. With the
  // destructor added, a row gives the size of the group in the function list: WorldReader has 1 +
  // 1 + 38 = 40.
  const struct {
    const char* handle;
    size_t constructors;
    size_t methods;
  } expected[] = {
      {"WorldView", 1, 9},      {"WorldWriter", 2, 27},  {"WorldReader", 1, 38},
      {"WorldConnector", 3, 4}, {"MultipleFiles", 1, 1},
  };
  ASSERT_EQ(api.services.size(), std::size(expected));
  for (size_t i = 0; i < api.services.size(); ++i) {
    const ServiceDescription& service = api.services[i];
    // A std::string, so that the expected notations below can be formed with +.
    const std::string handle = expected[i].handle;
    SCOPED_TRACE(handle);
    EXPECT_EQ(service.handle_name, handle);
    EXPECT_EQ(service.constructors.size(), expected[i].constructors);
    EXPECT_EQ(service.methods.size(), expected[i].methods);

    // The handle is the opaque type of that name in the type list.
    const auto opaque = std::find_if(api.types.begin(), api.types.end(), [&](const auto& type) {
      return type.kind() == TypeKind::Opaque && notation(type) == handle;
    });
    ASSERT_NE(opaque, api.types.end());
    // The service carries its own copy of the handle's name, documentation and namespace, and this
    // keeps that copy equal to the entry in the type list.
    EXPECT_EQ(std::get<OpaqueRecord>(opaque->value),
              (OpaqueRecord{service.handle_name, service.handle_doc, service.handle_ns}));

    // Constructors and the destructor take X** and return Error; methods take
    // X*, except the one read-only method of the reader.
    std::vector<FunctionDescription> makers = service.constructors;
    // The destructor has the same signature shape as the constructors, so it joins a copy of their
    // list and goes through the same checks.
    makers.push_back(service.destructor);
    for (const FunctionDescription& f : makers) {
      ASSERT_FALSE(f.signature.params.empty()) << f.name;
      EXPECT_EQ(f.signature.params[0].name, "context") << f.name;
      EXPECT_EQ(notation(*f.signature.params[0].type), handle + "**") << f.name;
      EXPECT_EQ(notation(*f.signature.result), "Error") << f.name;
    }
    for (const FunctionDescription& f : service.methods) {
      ASSERT_FALSE(f.signature.params.empty()) << f.name;
      EXPECT_EQ(f.signature.params[0].name, "context") << f.name;
      const bool read_only = f.name == "world_reader_recording_information";
      EXPECT_EQ(notation(*f.signature.params[0].type),
                read_only ? "const " + handle + "*" : handle + "*")
          << f.name;
    }
  }
}

TEST(ApiDescriptionTest, TheTypeListOfTheInterface) {
  const ApiDescription api = api_description();
  EXPECT_EQ(api.types, reached(api.functions));
  EXPECT_TRUE(strictly_ascending(api.types));
  const std::vector<std::string> listed = notations(api.types);
  // The first nine and the last three entries are cut out below. More than 12 entries keep both
  // ranges valid and apart.
  ASSERT_GT(listed.size(), 12u);
  // The i16 type would sort between void and f32, as the callback test shows, so its absence here
  // means that no function of the interface reaches it.
  EXPECT_EQ(
      std::vector<std::string>(listed.begin(), listed.begin() + 9),
      (std::vector<std::string>{"void", "bool", "u8", "u16", "u32", "u64", "i32", "i64", "f32"}));
  EXPECT_EQ(std::vector<std::string>(listed.end() - 3, listed.end()),
            (std::vector<std::string>{"DataCallback", "ErrorCallback", "LogCallback"}));

  // Both lists are gathered in type order. That is why MultipleFiles leads the opaque types
  // although it is the last service.
  std::vector<std::string> opaque;
  std::vector<std::string> patterns;
  for (const auto& type : api.types) {
    if (type.kind() == TypeKind::Opaque) opaque.push_back(notation(type));
    if (type.kind() == TypeKind::Pattern) patterns.push_back(notation(type));
    // Error only as the error enumeration; slices and options only as patterns.
    EXPECT_FALSE(type.kind() == TypeKind::Enum && notation(type) == "Error");
    if (type.kind() == TypeKind::Struct) {
      EXPECT_FALSE(notation(type).starts_with("Slice") || notation(type).starts_with("Option"))
          << notation(type);
    }
  }
  EXPECT_EQ(opaque, (std::vector<std::string>{"MultipleFiles", "WorldConnector", "WorldReader",
                                              "WorldView", "WorldWriter"}));
  // Guards the range of three taken from the front. Their expected order is not alphabetical,
  // since Error follows GuardValue.
  ASSERT_GE(patterns.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(patterns.begin(), patterns.begin() + 3),
            (std::vector<std::string>{"AsciiString", "GuardValue", "Error"}));
  // Types reached from many functions are single entries; the reader's and
  // the writer's void pointers are two.
  for (const char* single : {"Error", "Vector3f32", "OptionVideoFrame", "void*", "const void*",
                             "const WorldReader*", "WorldReader*", "WorldReader**"}) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), single), 1) << single;
  }
}

}  // namespace
}  // namespace tamsil::describe
