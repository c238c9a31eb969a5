// Rows of the opaque handle types, the two callbacks that the reader and the
// callback writer accept, and the connection state.
#pragma once

#include "describe/common_types.hpp"
#include "describe/rows.hpp"
#include "describe/texts.hpp"

namespace tamsil::describe {

TAMSIL_DESCRIBE_ENUM(ConnectionReadyState, kEmptyNamespace, text::kConnectionReadyState,
                     TAMSIL_VARIANT(ConnectionReadyState, NotReady,
                                    text::kConnectionReadyStateNotReady),
                     TAMSIL_VARIANT(ConnectionReadyState, HeadersReady,
                                    text::kConnectionReadyStateHeadersReady));

TAMSIL_DESCRIBE_OPAQUE(WorldConnector, text::kWorldConnector);
TAMSIL_DESCRIBE_OPAQUE(WorldReader, text::kWorldReader);
TAMSIL_DESCRIBE_OPAQUE(WorldView, text::kWorldView);
TAMSIL_DESCRIBE_OPAQUE(WorldWriter, text::kWorldWriter);
TAMSIL_DESCRIBE_OPAQUE(MultipleFiles, text::kMultipleFiles);

TAMSIL_DESCRIBE_CALLBACK(ErrorCallback, "error", "user_data");
TAMSIL_DESCRIBE_CALLBACK(DataCallback, "data");

}  // namespace tamsil::describe
