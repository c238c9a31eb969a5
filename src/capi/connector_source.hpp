// The questions a WorldConnector answers about the stream headers of its
// recording sources (which stream/open/recording_source.hpp opens).
//
// - ready_header: the source's header, "State not ready yet." until it has
//   arrived.
// - check_compatible: every recording of the source, a merged one's every
//   source included, must have arrived and carry stream major 2 and
//   data-layer major 4; else "State not ready yet." or "Format not
//   compatible.".
#pragma once

#include "common/result.hpp"
#include "stream/format/format_id.hpp"
#include "stream/replay/replay.hpp"

namespace tamsil::capi {

inline constexpr std::string_view kNotReadyMessage = "State not ready yet.";
inline constexpr std::string_view kNotCompatibleMessage = "Format not compatible.";

Result<StreamHeader> ready_header(Replay& source);

Status check_compatible(Replay& source);

}  // namespace tamsil::capi
