// A short C-like notation of type descriptions for test assertions and
// failure output: "u8", "void", "const Vector3f32*", "WorldReader**",
// "[f32; 16]", and the own name of an enumeration, opaque type, structure,
// callback, error enumeration, slice or option ("Sliceu8"); the patterns
// without members are "AsciiString", "GuardValue" and "Bool".
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "describe/type_description.hpp"

namespace tamsil::describe {

std::string notation(const TypeDescription& type);

// "name: type, name: type" of a signature's parameters ("" for none).
std::string parameters_notation(const Signature& signature);

// The documentation lines, for failure output.
std::string lines_of(const DocLines& doc);

// Every description nested in `type` (field types, elements, pointees,
// signature types), depth first, `type` itself first.
void walk(const TypeDescription& type, std::vector<const TypeDescription*>& out);

// gtest printers.
void PrintTo(const TypeDescription& type, std::ostream* os);
void PrintTo(const DocLines& doc, std::ostream* os);

}  // namespace tamsil::describe
