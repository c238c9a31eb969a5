/*
 * Sends a record's header and then its body, leaving the body out when the header fails.
 */
#include "stream/format/record_writer.hpp"

#include <limits>

#include "stream/io_context.hpp"

namespace tamsil {

Status write_record(ByteSink& sink, RecordKind kind, std::span<const uint8_t> body,
                    BodyErrors body_errors) {
  // Checked before the cast below, which would keep just the low 32 bits of a larger size.
  TAMSIL_CHECK(body.size() <= std::numeric_limits<uint32_t>::max(),
               "record body above the u32 length");
  TAMSIL_TRY(write_record_header(sink, kind, static_cast<uint32_t>(body.size())));
  Status written = sink.write(body);
  if (body_errors == BodyErrors::IoContext) return with_io_context(std::move(written));
  return written;
}

}  // namespace tamsil
