// The descriptions of every C type that include/tamsil.h declares, one per
// type, in the order of the header. The description of a type that contains
// others holds full copies of theirs.
#pragma once

#include <vector>

#include "describe/type_description.hpp"

namespace tamsil::describe {

std::vector<TypeDescription> interface_type_descriptions();

}  // namespace tamsil::describe
