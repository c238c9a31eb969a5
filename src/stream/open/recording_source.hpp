// Opening a recording to replay it: from a file on disk, or from a TCP
// endpoint that streams one.
//
// - open_recording: a recording file, merged with its companion (see
//   stream/io/companion_path.hpp) when one is usable. A recording that cannot
//   be opened (missing, not a regular file) is the error. A companion that
//   names nothing is skipped silently; one that is the recording itself, is
//   not a regular file, cannot be opened or lacks a complete, valid stream
//   header is ignored with a Warn log line.
// - connect_recording: a network replay of the TCP endpoint `uri` (an IPv4
//   or bracketed IPv6 address with a port). The address is parsed before the
//   mirror file (if any) is created, so a bad address leaves no file behind.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "common/result.hpp"
#include "stream/replay/replay.hpp"

namespace tamsil {

Result<std::unique_ptr<Replay>> open_recording(std::string_view path);

Result<std::unique_ptr<Replay>> connect_recording(std::string_view uri,
                                                  std::optional<std::string_view> mirror);

}  // namespace tamsil
