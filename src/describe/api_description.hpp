// ApiDescription: the inventory of the whole C interface. It holds every
// exported function in assembly order, every type those functions reach (each
// once, in type order), the constants, the services and the namespaces in use.
//
// build() derives the type list and the namespace list from the functions,
// constants, services and extra types it is handed; the three given lists keep
// their order. assemble_api() lays out the function list: the free functions,
// then per service its destructor, its constructors and its methods, and
// hands it to build() with the services and no constants or extra types.
// api_description() is that assembly for this library's own definitions.
//
// hash() is the guard value: SipHash-1-3 with the zero key over the type
// records of the type list, then the function records, then the constant
// records (guard_encoding.hpp). Services and namespaces are not hashed.
//
// Like every description record, an ApiDescription owns everything in it; a
// function of a service is held twice, as two equal copies.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "describe/function_description.hpp"
#include "describe/service_description.hpp"
#include "describe/type_description.hpp"

namespace tamsil::describe {

// A named constant: one primitive number.
struct ConstantDescription {
  using Value = std::variant<bool, uint8_t, uint16_t, uint32_t, uint64_t, int8_t, int16_t, int32_t,
                             int64_t, float, double>;

  std::string name;
  Value value;
  std::string ns;

  bool operator==(const ConstantDescription&) const = default;
};

struct ApiDescription {
  std::vector<FunctionDescription> functions;  // in assembly order
  std::vector<TypeDescription> types;          // each reachable type once, in type order
  std::vector<ConstantDescription> constants;
  std::vector<ServiceDescription> services;  // in assembly order
  std::vector<std::string> namespaces;       // each once, sorted bytewise

  static ApiDescription build(std::vector<FunctionDescription> functions,
                              std::vector<ConstantDescription> constants,
                              std::vector<ServiceDescription> services,
                              std::vector<TypeDescription> extra_types);

  // The guard value of this description.
  uint64_t hash() const;

  bool operator==(const ApiDescription&) const = default;
};

ApiDescription assemble_api(std::vector<FunctionDescription> free_functions,
                            std::vector<ServiceDescription> services);

// The description of this library's interface: the free functions, then the
// services of WorldView, WorldWriter, WorldReader, WorldConnector and
// MultipleFiles. Its hash() is what api_guard returns.
ApiDescription api_description();

}  // namespace tamsil::describe
