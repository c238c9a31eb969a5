#include "capi/connector_source.hpp"

#include <string>
#include <vector>

#include "common/version.hpp"

namespace tamsil::capi {

namespace {

bool compatible(const StreamHeader& header) {
  return major_equals(FormatId::version(header.application), dialect_version()) &&
         major_equals(FormatId::version(header.stream), stream_format_version());
}

}  // namespace

Result<StreamHeader> ready_header(Replay& source) {
  const std::optional<StreamHeader> header = TAMSIL_TRY(source.header());
  if (!header) return Error::message(std::string(kNotReadyMessage));
  return *header;
}

Status check_compatible(Replay& source) {
  const std::vector<std::optional<StreamHeader>> headers = TAMSIL_TRY(source.source_headers());
  for (const std::optional<StreamHeader>& header : headers) {
    if (!header) return Error::message(std::string(kNotReadyMessage));
    if (!compatible(*header)) return Error::message(std::string(kNotCompatibleMessage));
  }
  return ok_status();
}

}  // namespace tamsil::capi
