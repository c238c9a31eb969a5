/*
 * Builds expected rows for function descriptions and checks actual descriptions against them.
 * expect_functions pairs two lists by position and passes each pair to expect_function, which
 * renders the signature as text and compares that. Line numbers in a row count from 1, while the
 * documentation vector is indexed from 0.
 */
#include "describe/support/functions.hpp"

#include <gtest/gtest.h>

#include "describe/support/notation.hpp"

namespace tamsil::describe {

Expected one_line(std::string name, std::string params, std::string result, std::string line) {
  return Expected{std::move(name),       std::move(params), std::move(result), 1, {},
                  {{1, std::move(line)}}};
}

Expected destructor(std::string name, const std::string& handle) {
  return Expected{std::move(name),
                  "context: " + handle + "**",
                  "Error",
                  6,
                  {2, 4},
                  {{1, " Destroys the given instance."}, {3, " # Safety"}}};
}

void expect_function(const FunctionDescription& function, const Expected& e) {
  SCOPED_TRACE(e.name);
  EXPECT_EQ(function.name, e.name);
  EXPECT_EQ(parameters_notation(function.signature), e.params);
  EXPECT_EQ(notation(*function.signature.result), e.result);
  EXPECT_EQ(function.ns, "");
  // A fatal check, because the lookups below index the documentation by the row's line numbers.
  // Quoted lines must lie in 1..e.lines.
  ASSERT_EQ(function.doc.size(), e.lines) << lines_of(function.doc);
  std::vector<size_t> empty;
  for (size_t i = 0; i < function.doc.size(); ++i) {
    if (function.doc.lines[i].empty()) empty.push_back(i + 1);
  }
  EXPECT_EQ(empty, e.empty) << lines_of(function.doc);
  for (const auto& [line, text] : e.quoted) EXPECT_EQ(function.doc.lines[line - 1], text);
}

void expect_functions(const std::vector<FunctionDescription>& functions,
                      const std::vector<Expected>& expected) {
  // Stops here on differing lengths, since the loop indexes both lists with one counter.
  ASSERT_EQ(functions.size(), expected.size());
  for (size_t i = 0; i < functions.size(); ++i) expect_function(functions[i], expected[i]);
}

std::vector<FunctionDescription> functions_of(const ServiceDescription& service) {
  std::vector<FunctionDescription> all = {service.destructor};
  all.insert(all.end(), service.constructors.begin(), service.constructors.end());
  all.insert(all.end(), service.methods.begin(), service.methods.end());
  return all;
}

}  // namespace tamsil::describe
