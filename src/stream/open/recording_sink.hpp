// Opening where a recording is written, from a URI: a file, or a TCP endpoint
// that streams the recording to one client at a time.
//
// The URI rule: a text without ':', or with a '/' or '\' anywhere, is a path
// of a file (created, or truncated when it exists); any other text is a
// socket address (an IPv4 or bracketed IPv6 address with a port) to listen
// on, and a text that does not parse as one is the error (with a hint to
// write a file name holding a ':' as ./NAME). Opening logs
// "Writing to path " + the URI, then which kind of sink it became.
#pragma once

#include <memory>
#include <string_view>

#include "common/result.hpp"
#include "stream/byte_sink.hpp"

namespace tamsil {

struct RecordingSink {
  std::unique_ptr<ByteSink> sink;
  // A TCP endpoint: readers see the records as they are written.
  bool streamed = false;
};

Result<RecordingSink> open_recording_sink(std::string_view uri);

}  // namespace tamsil
