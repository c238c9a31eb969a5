// Checks of function descriptions against the interface's tables: the
// parameters and the result in notation, the number of documentation lines,
// the places of the empty ones and quoted lines.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "describe/function_description.hpp"
#include "describe/service_description.hpp"

namespace tamsil::describe {

struct Expected {
  std::string name;
  std::string params;  // "name: type, ..." in parameters_notation's form
  std::string result;
  size_t lines;
  std::vector<size_t> empty;                           // 1-based
  std::vector<std::pair<size_t, std::string>> quoted;  // 1-based line, exact text
};

// One line, quoted whole.
Expected one_line(std::string name, std::string params, std::string result, std::string line);

// The destructor of a service: `context` as X**, the shared six lines.
Expected destructor(std::string name, const std::string& handle);

void expect_function(const FunctionDescription& function, const Expected& e);
void expect_functions(const std::vector<FunctionDescription>& functions,
                      const std::vector<Expected>& expected);

// The functions of a service in the order of the function list: the
// destructor, the constructors, the methods.
std::vector<FunctionDescription> functions_of(const ServiceDescription& service);

}  // namespace tamsil::describe
