// The byte stream that the guard value hashes, record by record.
//
// Three building blocks: a number (kind tag, code, visibility, variant value,
// array length, list count) is 8 bytes, unsigned, little-endian; a string is
// its bytes followed by the byte 0xFF; a list is its count, then its elements.
// Each record writes its members in their declared order, nested types written
// out in full wherever they occur. A constant is its name, then its value's
// bytes (little-endian, no tag; f32 and f64 after the number 4 or 8).
//
// Each function appends one record to `out`.
#pragma once

#include <string>

#include "describe/api_description.hpp"

namespace tamsil::describe {

void append_type_record(std::string& out, const TypeDescription& type);
void append_field_record(std::string& out, const FieldDescription& field);
void append_function_record(std::string& out, const FunctionDescription& function);
void append_constant_record(std::string& out, const ConstantDescription& constant);

// The whole stream of a description: every type record in type order, then
// every function record, then every constant record, with nothing between.
std::string guard_stream(const ApiDescription& api);

}  // namespace tamsil::describe
