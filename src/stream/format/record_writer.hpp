// The common last step of every record writer: the record header and the body
// reach the sink as exactly three writes (kind byte, length, body), since a
// callback sees each write as its own call.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "stream/byte_sink.hpp"
#include "stream/format/record_header.hpp"

namespace tamsil {

// How a failure of the body's write is returned: as the sink's own error, or
// behind the "I/O error" marker. The header's writes always carry the marker.
enum class BodyErrors { Raw, IoContext };

// `body` must fit a u32 length (an internal fault otherwise).
Status write_record(ByteSink& sink, RecordKind kind, std::span<const uint8_t> body,
                    BodyErrors body_errors);

}  // namespace tamsil
