#include "describe/service_description.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/fault.hpp"

namespace tamsil::describe {
namespace {

TypeDescription handle_type() {
  return TypeDescription::opaque(
      OpaqueRecord{"WorldView", DocLines::from_lines({"A view.", "Second line."}), "ns"});
}

FunctionDescription function(std::string name, std::vector<TypeDescription> params) {
  Signature signature{{}, TypeDescription::primitive(PrimitiveKind::Void)};
  for (size_t i = 0; i < params.size(); ++i) {
    signature.params.push_back(ParameterDescription{"p" + std::to_string(i), std::move(params[i])});
  }
  return FunctionDescription{std::move(name), {}, "", std::move(signature)};
}

TEST(ServiceDescriptionTest, HandleTypeIsFoundThroughAnyPointerLevels) {
  const TypeDescription cases[] = {
      handle_type(),
      TypeDescription::mut_pointer(TypeDescription::mut_pointer(handle_type())),
      TypeDescription::const_pointer(TypeDescription::mut_pointer(handle_type())),
  };
  for (const TypeDescription& first : cases) {
    ServiceDescription service = ServiceDescription::make(
        {function("make", {first, TypeDescription::primitive(PrimitiveKind::U8)})},
        function("destroy", {first}), {function("method", {}), function("other", {})});
    EXPECT_EQ(service.handle_name, "WorldView");
    EXPECT_EQ(service.handle_doc, DocLines::from_lines({"A view.", "Second line."}));
    EXPECT_EQ(service.handle_ns, "ns");
    ASSERT_EQ(service.methods.size(), 2u);
    EXPECT_EQ(service.methods[0].name, "method");
    EXPECT_EQ(service.methods[1].name, "other");
    EXPECT_EQ(service.destructor.name, "destroy");
  }
}

TEST(ServiceDescriptionTest, BrokenDefinitionsAreInternalFaults) {
  EXPECT_THROW(ServiceDescription::make({}, function("destroy", {handle_type()}), {}),
               InternalFault);
  EXPECT_THROW(
      ServiceDescription::make({function("make", {})}, function("destroy", {handle_type()}), {}),
      InternalFault);
  EXPECT_THROW(ServiceDescription::make(
                   {function("make", {TypeDescription::mut_pointer(
                                         TypeDescription::primitive(PrimitiveKind::U8))})},
                   function("destroy", {handle_type()}), {}),
               InternalFault);
}

}  // namespace
}  // namespace tamsil::describe
