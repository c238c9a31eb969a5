// ServiceDescription: the exported functions that act on one handle type of
// the C interface, grouped as constructors, one destructor and methods.
//
// ServiceDescription::make takes the three lists over and fills in the handle
// type from the first parameter of the first constructor, looking through any
// number of pointer levels to the opaque type behind them. The service
// definitions are fixed tables of this library, so a definition that breaks a
// rule (no constructor, a first constructor without parameters, a first
// parameter that leads to no opaque type) is an internal fault, not an error
// value.
//
// validate() checks a finished service and changes nothing: a constructor
// exists, the first parameter of the first constructor and that of the
// destructor are the opaque handle itself or a read-write pointer to a
// read-write pointer to it, and every constructor and the destructor return
// the error enumeration. The first broken rule is an internal fault that
// names it.
#pragma once

#include <compare>
#include <string>
#include <vector>

#include "describe/doc_lines.hpp"
#include "describe/function_description.hpp"

namespace tamsil::describe {

struct ServiceDescription {
  // The opaque type the service acts on, without its kind tag.
  std::string handle_name;
  DocLines handle_doc;
  std::string handle_ns;
  std::vector<FunctionDescription> constructors;  // at least one
  FunctionDescription destructor;
  std::vector<FunctionDescription> methods;  // in definition order

  static ServiceDescription make(std::vector<FunctionDescription> constructors,
                                 FunctionDescription destructor,
                                 std::vector<FunctionDescription> methods);

  void validate() const;

  bool operator==(const ServiceDescription&) const = default;
};

}  // namespace tamsil::describe
