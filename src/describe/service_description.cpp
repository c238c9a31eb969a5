#include "describe/service_description.hpp"

#include <utility>

#include "common/fault.hpp"

namespace tamsil::describe {

ServiceDescription ServiceDescription::make(std::vector<FunctionDescription> constructors,
                                            FunctionDescription destructor,
                                            std::vector<FunctionDescription> methods) {
  TAMSIL_CHECK(!constructors.empty(), "A service needs at least one constructor");
  TAMSIL_CHECK(!constructors.front().signature.params.empty(),
               "The first constructor of a service needs at least one parameter");
  const TypeDescription* handle = &*constructors.front().signature.params.front().type;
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
  return ServiceDescription{opaque->name, opaque->doc, opaque->ns, std::move(constructors),
                            std::move(destructor), std::move(methods)};
}

}  // namespace tamsil::describe
