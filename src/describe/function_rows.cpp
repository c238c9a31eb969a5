/*
 * Turns constexpr function rows into descriptions that own their strings. Single rows go through
 * build_function, tables through build_functions, which keeps the table's order, and build_service
 * combines both and validates the result before handing it out.
 */
#include "describe/function_rows.hpp"

#include <string>
#include <utility>

namespace tamsil::describe {

FunctionDescription build_function(const FunctionRow& row) {
  // The name array has eight slots, so only the used ones are passed on: a row with six names
  // passes slots 0 to 5.
  Signature signature = row.signature(std::span(row.parameter_names).first(row.parameter_count));
  std::vector<std::string> lines(row.doc.begin(), row.doc.end());
  return FunctionDescription{std::string(row.name), DocLines::from_lines(std::move(lines)),
                             std::string(kEmptyNamespace), std::move(signature)};
}

std::vector<FunctionDescription> build_functions(std::span<const FunctionRow> rows) {
  std::vector<FunctionDescription> functions;
  functions.reserve(rows.size());
  for (const FunctionRow& row : rows) functions.push_back(build_function(row));
  return functions;
}

ServiceDescription build_service(std::span<const FunctionRow> constructors,
                                 const FunctionRow& destructor,
                                 std::span<const FunctionRow> methods) {
  // Separate statements fix the build order; C++ leaves the order in which function arguments are
  // evaluated open.
  std::vector<FunctionDescription> method_list = build_functions(methods);
  std::vector<FunctionDescription> constructor_list = build_functions(constructors);
  FunctionDescription destructor_description = build_function(destructor);
  ServiceDescription service = ServiceDescription::make(
      std::move(constructor_list), std::move(destructor_description), std::move(method_list));
  service.validate();
  return service;
}

}  // namespace tamsil::describe
