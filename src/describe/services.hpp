// The fixed definitions of the interface's functions: the nine free
// functions in their fixed order, and one service per handle type. Each call
// builds new descriptions that the caller owns.
#pragma once

#include <vector>

#include "describe/function_description.hpp"
#include "describe/service_description.hpp"

namespace tamsil::describe {

std::vector<FunctionDescription> free_function_descriptions();

ServiceDescription world_view_service();
ServiceDescription world_writer_service();
ServiceDescription world_reader_service();
ServiceDescription world_connector_service();
ServiceDescription multiple_files_service();

}  // namespace tamsil::describe
