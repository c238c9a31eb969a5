/*
 * Checks how a service description is built from its functions and which definitions are refused.
 * Building looks through the pointers of the first constructor's first parameter to find the
 * handle and takes its name, text and namespace. Validation is a separate, stricter step that also
 * looks at the destructor and at the results. The tests start from small hand-made functions, or
 * from one valid service of which they break a single part per copy, so that each fault has one
 * cause.
 */
#include "describe/service_description.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/fault.hpp"

namespace tamsil::describe {
namespace {

// Two lines of text and a namespace that is not empty, so that a value lost on the way into the
// service would be noticed.
TypeDescription handle_type() {
  return TypeDescription::opaque(
      OpaqueRecord{"WorldView", DocLines::from_lines({"A view.", "Second line."}), "ns"});
}

// The result type that validation demands. It is a pattern wrapped around an enumeration, and `Ok`
// with the value 0 is given both in the enumeration's list and beside it.
TypeDescription error_enum() {
  return TypeDescription::pattern(PatternType{
      ErrorEnumPattern{EnumRecord{"Error", {VariantDescription{"Ok", 0, {}}}, {}, "common"},
                       VariantDescription{"Ok", 0, {}}}});
}

// Builds a function without text whose parameters are called p0, p1 and so on. The default result
// is void, which is enough for ServiceDescription::make but not for validate().
FunctionDescription function(
    std::string name, std::vector<TypeDescription> params,
    TypeDescription result = TypeDescription::primitive(PrimitiveKind::Void)) {
  Signature signature{{}, std::move(result)};
  for (size_t i = 0; i < params.size(); ++i) {
    signature.params.push_back(ParameterDescription{"p" + std::to_string(i), std::move(params[i])});
  }
  return FunctionDescription{std::move(name), {}, "", std::move(signature)};
}

TEST(ServiceDescriptionTest, HandleTypeIsFoundThroughAnyPointerLevels) {
  // Zero or two pointer levels, const or not, must lead to the same handle. The second constructor
  // parameter, a U8, plays no part in the search.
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
  // The destructor is well formed in all three cases, so the constructors must cause the fault:
  // there is none, it has no parameter, or its pointer ends at a primitive instead of an opaque
  // type.
  EXPECT_THROW(ServiceDescription::make({}, function("destroy", {handle_type()}), {}),
               InternalFault);
  EXPECT_THROW(
      ServiceDescription::make({function("make", {})}, function("destroy", {handle_type()}), {}),
      InternalFault);
  EXPECT_THROW(
      ServiceDescription::make(
          {function("make",
                    {TypeDescription::mut_pointer(TypeDescription::primitive(PrimitiveKind::U8))})},
          function("destroy", {handle_type()}), {}),
      InternalFault);
}

TypeDescription out_pointer() {
  return TypeDescription::mut_pointer(TypeDescription::mut_pointer(handle_type()));
}

// A service that passes validation: its first constructor and its destructor
// take X** and every constructor and the destructor return the error enum.
ServiceDescription valid_service() {
  return ServiceDescription::make(
      {function("make", {out_pointer()}, error_enum()),
       function("make_other", {out_pointer(), TypeDescription::primitive(PrimitiveKind::U64)},
                error_enum())},
      function("destroy", {out_pointer()}, error_enum()),
      {function("method", {TypeDescription::mut_pointer(handle_type())})});
}

TEST(ServiceDescriptionTest, ValidationAcceptsTheBareHandleOrAPointerToAPointerToIt) {
  EXPECT_NO_THROW(valid_service().validate());
  // Works on a copy whose parameter types are replaced after it was made. The constructor and the
  // destructor both take the handle with no pointer at all.
  ServiceDescription bare = valid_service();
  bare.constructors.front().signature.params.front().type = handle_type();
  bare.destructor.signature.params.front().type = handle_type();
  EXPECT_NO_THROW(bare.validate());
  // Methods are not checked.
  ServiceDescription odd_method = valid_service();
  odd_method.methods.front().signature.params.clear();
  EXPECT_NO_THROW(odd_method.validate());
}

TEST(ServiceDescriptionTest, ValidationStopsAtEveryBrokenRule) {
  const TypeDescription u8 = TypeDescription::primitive(PrimitiveKind::U8);
  // Validation accepts exactly zero or two pointer levels, both mutable. A const at either level,
  // one level, three levels or a target other than the handle is refused.
  const TypeDescription wrong_handles[] = {
      TypeDescription::mut_pointer(handle_type()),  // X* passes make, not validate
      TypeDescription::const_pointer(TypeDescription::mut_pointer(handle_type())),
      TypeDescription::mut_pointer(TypeDescription::const_pointer(handle_type())),
      TypeDescription::mut_pointer(out_pointer()),  // X***
      TypeDescription::mut_pointer(TypeDescription::mut_pointer(u8)),
      u8,
  };
  for (const TypeDescription& wrong : wrong_handles) {
    // A fresh service for each half, so that the constructor and the destructor are each shown to
    // be checked without the other being wrong.
    ServiceDescription constructor = valid_service();
    constructor.constructors.front().signature.params.front().type = wrong;
    EXPECT_THROW(constructor.validate(), InternalFault);
    ServiceDescription destructor = valid_service();
    destructor.destructor.signature.params.front().type = wrong;
    EXPECT_THROW(destructor.validate(), InternalFault);
  }
  // A service made with X* for its first constructor is stopped by validation.
  const ServiceDescription single_pointer = ServiceDescription::make(
      {function("make", {TypeDescription::mut_pointer(handle_type())}, error_enum())},
      function("destroy", {out_pointer()}, error_enum()), {});
  EXPECT_THROW(single_pointer.validate(), InternalFault);

  ServiceDescription no_constructor = valid_service();
  no_constructor.constructors.clear();
  EXPECT_THROW(no_constructor.validate(), InternalFault);
  ServiceDescription constructor_without_parameter = valid_service();
  constructor_without_parameter.constructors.front().signature.params.clear();
  EXPECT_THROW(constructor_without_parameter.validate(), InternalFault);
  ServiceDescription destructor_without_parameter = valid_service();
  destructor_without_parameter.destructor.signature.params.clear();
  EXPECT_THROW(destructor_without_parameter.validate(), InternalFault);
  // Only the first constructor's parameter is checked, but every result.
  ServiceDescription second_constructor_result = valid_service();
  // back() is `make_other`; the first constructor stays valid, so the fault can only come from the
  // second one's result.
  second_constructor_result.constructors.back().signature.result = u8;
  EXPECT_THROW(second_constructor_result.validate(), InternalFault);
  ServiceDescription destructor_result = valid_service();
  // Takes the plain enumeration out of the error pattern. It has the same name and variants, yet
  // it is refused: the result must be the error pattern itself.
  destructor_result.destructor.signature.result = TypeDescription::enumeration(
      std::get<ErrorEnumPattern>(std::get<PatternType>(error_enum().value).value).enumeration);
  EXPECT_THROW(destructor_result.validate(), InternalFault);
}

TEST(ServiceDescriptionTest, ValidationNamesTheBrokenRule) {
  ServiceDescription service = valid_service();
  // Breaks the second constructor, so that the message has to name the function at fault and not
  // simply the first one.
  service.constructors.back().signature.result = TypeDescription::primitive(PrimitiveKind::Void);
  try {
    service.validate();
    // Reached only when nothing was thrown. Without it the test would pass silently, because the
    // checks of the message stand in the handler.
    FAIL() << "validation passed";
  } catch (const InternalFault& fault) {
    EXPECT_NE(std::string(fault.what()).find("make_other"), std::string::npos) << fault.what();
    EXPECT_NE(std::string(fault.what()).find("error enumeration"), std::string::npos)
        << fault.what();
  }
}

}  // namespace
}  // namespace tamsil::describe
