// The recording sources behind a WorldConnector, and the questions a connector
// answers about their stream headers.
//
// - open_recording: a recording file, merged with its companion (the path
//   with the extension "x", see platform/path.hpp) when one is usable. A
//   recording that cannot be opened (missing, not a regular file) is the
//   error. A companion that names nothing is skipped silently; one that is the
//   recording itself, is not a regular file, cannot be opened or lacks a
//   complete, valid stream header is ignored with a Warn log line.
// - connect_recording: a network replay of the TCP endpoint `uri`. The
//   address is parsed before the mirror file (if any) is created, so a bad
//   address leaves no file behind.
// - ready_header: the source's header, "State not ready yet." until it has
//   arrived.
// - check_compatible: every recording of the source, a merged one's every
//   source included, must have arrived and carry stream major 2 and
//   data-layer major 4; else "State not ready yet." or "Format not
//   compatible.".
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "common/result.hpp"
#include "stream/format_id.hpp"
#include "stream/replay.hpp"

namespace tamsil::capi {

inline constexpr std::string_view kNotReadyMessage = "State not ready yet.";
inline constexpr std::string_view kNotCompatibleMessage = "Format not compatible.";

Result<std::unique_ptr<Replay>> open_recording(std::string_view path);

Result<std::unique_ptr<Replay>> connect_recording(std::string_view uri,
                                                  std::optional<std::string_view> mirror);

Result<StreamHeader> ready_header(Replay& source);

Status check_compatible(Replay& source);

}  // namespace tamsil::capi
