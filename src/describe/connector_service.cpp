// The services of the connector handle and of the stacked-files handle.
#include "describe/function_rows.hpp"
#include "describe/function_texts.hpp"
#include "describe/services.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {

namespace {

// The strings after the text name the C function's parameters. They are not part of its type, so
// they must be kept in step by hand, in declaration order: three for world_connector_from_network,
// two for the others.
constexpr FunctionRow kConnectorConstructors[] = {
    TAMSIL_FUNCTION(world_connector_from_file, fn_text::kConnectorFromFile, "context", "uri"),
    TAMSIL_FUNCTION(world_connector_from_multiple_files, fn_text::kConnectorFromMultipleFiles,
                    "context", "sources"),
    TAMSIL_FUNCTION(world_connector_from_network, fn_text::kConnectorFromNetwork, "context", "uri",
                    "mirror_copy"),
};

// A single row, not an array: a service has exactly one destructor. Both handles use the same
// text, fn_text::kDestroy.
constexpr FunctionRow kConnectorDestructor =
    TAMSIL_FUNCTION(world_connector_destroy, fn_text::kDestroy, "context");

constexpr FunctionRow kConnectorMethods[] = {
    TAMSIL_FUNCTION(world_connector_connection_state, fn_text::kConnectorConnectionState, "context",
                    "ready_state"),
    TAMSIL_FUNCTION(world_connector_app_version, fn_text::kConnectorAppVersion, "context",
                    "version"),
    TAMSIL_FUNCTION(world_connector_stream_version, fn_text::kConnectorStreamVersion, "context",
                    "version"),
    TAMSIL_FUNCTION(world_connector_check_compatible, fn_text::kConnectorCheckCompatible,
                    "context"),
};

// Stays an array even with one entry, as constructors are handed over as a list.
constexpr FunctionRow kMultipleFilesConstructors[] = {
    TAMSIL_FUNCTION(multiple_files_new, fn_text::kMultipleFilesNew, "context"),
};

constexpr FunctionRow kMultipleFilesDestructor =
    TAMSIL_FUNCTION(multiple_files_destroy, fn_text::kDestroy, "context");

constexpr FunctionRow kMultipleFilesMethods[] = {
    TAMSIL_FUNCTION(multiple_files_add_file, fn_text::kMultipleFilesAddFile, "context", "source"),
};

}  // namespace

ServiceDescription world_connector_service() {
  // Constructors and methods are both FunctionRow arrays, so position alone tells them apart. The
  // argument order differs from the function list, where assemble_api() puts the destructor first.
  return build_service(kConnectorConstructors, kConnectorDestructor, kConnectorMethods);
}

ServiceDescription multiple_files_service() {
  return build_service(kMultipleFilesConstructors, kMultipleFilesDestructor, kMultipleFilesMethods);
}

}  // namespace tamsil::describe
