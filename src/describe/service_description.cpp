/*
 * Builds and checks the group of functions that belongs to one handle type. Construction walks
 * from the first constructor's first parameter to an opaque record and copies the name,
 * documentation and namespace out of it. It accepts longer pointer chains and read-only pointers,
 * which the separate validation rejects. It does not run that validation itself, so a caller that
 * needs the stricter rules has to ask for it.
 */
#include "describe/service_description.hpp"

#include <utility>
#include <variant>

#include "common/fault.hpp"
#include "common/str_cat.hpp"

namespace tamsil::describe {

namespace {

// The opaque handle itself, or X** of it.
bool is_handle_parameter(const TypeDescription& type) {
  if (type.kind() == TypeKind::Opaque) return true;
  const auto* outer = std::get_if<MutPointerType>(&type.value);
  if (outer == nullptr) return false;
  // For X* the pointee is no pointer, so inner is null and the result is false. Only X and X**
  // pass, and a read-only pointer at either level fails.
  const auto* inner = std::get_if<MutPointerType>(&outer->pointee->value);
  return inner != nullptr && inner->pointee->kind() == TypeKind::Opaque;
}

bool returns_error_enum(const FunctionDescription& function) {
  return function.signature.result->pattern_kind() == PatternKind::ErrorEnum;
}

}  // namespace

ServiceDescription ServiceDescription::make(std::vector<FunctionDescription> constructors,
                                            FunctionDescription destructor,
                                            std::vector<FunctionDescription> methods) {
  TAMSIL_CHECK(!constructors.empty(), "A service needs at least one constructor");
  TAMSIL_CHECK(!constructors.front().signature.params.empty(),
               "The first constructor of a service needs at least one parameter");
  const TypeDescription* handle = &*constructors.front().signature.params.front().type;
  // For X** this takes two steps and stops at X, the first type that is no pointer.
  while (true) {
    if (const auto* read = std::get_if<ConstPointerType>(&handle->value)) {
      handle = &*read->pointee;
    } else if (const auto* write = std::get_if<MutPointerType>(&handle->value)) {
      handle = &*write->pointee;
    } else {
      break;
    }
  }
  const auto* opaque = std::get_if<OpaqueRecord>(&handle->value);
  TAMSIL_CHECK(opaque != nullptr,
               "The first parameter of a service's first constructor must lead to an opaque type");
  // Braced initializers run left to right, so the three copies are read from the record before the
  // constructors that own it are moved.
  return ServiceDescription{
      opaque->name,          opaque->doc,       opaque->ns, std::move(constructors),
      std::move(destructor), std::move(methods)};
}

void ServiceDescription::validate() const {
  TAMSIL_CHECK(!constructors.empty(), cat("Service ", handle_name, ": no constructor"));
  const FunctionDescription& first = constructors.front();
  TAMSIL_CHECK(
      !first.signature.params.empty(),
      cat("Service ", handle_name, ": the first constructor ", first.name, " has no parameter"));
  TAMSIL_CHECK(is_handle_parameter(*first.signature.params.front().type),
               cat("Service ", handle_name, ": the first parameter of the first constructor ",
                   first.name, " is neither the opaque handle nor a pointer to a pointer to it"));
  // The && keeps front() from being reached on an empty parameter list, where it would be
  // undefined.
  TAMSIL_CHECK(
      !destructor.signature.params.empty() &&
          is_handle_parameter(*destructor.signature.params.front().type),
      cat("Service ", handle_name, ": the first parameter of the destructor ", destructor.name,
          " is neither the opaque handle nor a pointer to a pointer to it"));
  // Every constructor is held to the return type, but only the first one to the handle parameter.
  for (const FunctionDescription& constructor : constructors) {
    TAMSIL_CHECK(returns_error_enum(constructor),
                 cat("Service ", handle_name, ": the constructor ", constructor.name,
                     " does not return the error enumeration"));
  }
  TAMSIL_CHECK(returns_error_enum(destructor),
               cat("Service ", handle_name, ": the destructor ", destructor.name,
                   " does not return the error enumeration"));
}

}  // namespace tamsil::describe
