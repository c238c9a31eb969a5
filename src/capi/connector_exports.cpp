// The connector and stacked-file exports: opening a recording source (a file
// with its companion, a list of files, a TCP endpoint) and asking about its
// stream headers before a reader takes it over.
//
// Constructors, methods and the connector's destroy run in the frames of
// capi/frame.hpp; multiple_files_new and multiple_files_destroy have none.
// A null out-pointer is NullPointerPassed, like a null handle.
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "capi/c_values.hpp"
#include "capi/connector_source.hpp"
#include "capi/frame.hpp"
#include "capi/handles.hpp"
#include "stream/open/recording_source.hpp"
#include "stream/replay/multi_replay.hpp"
#include "tamsil.h"

namespace {

using tamsil::Replay;
using tamsil::Result;
using tamsil::Status;
using tamsil::StreamHeader;

constexpr std::string_view kNoRecordingContained = "No recording contained";

Result<std::unique_ptr<WorldConnector>> connector_over(Result<std::unique_ptr<Replay>> source) {
  if (!source.ok()) return std::move(source).error();
  auto connector = std::make_unique<WorldConnector>();
  connector->source = std::move(source).value();
  return connector;
}

// The connector's source, unless a reader has taken it.
Result<Replay*> contained(WorldConnector& connector) {
  if (connector.source == nullptr) {
    return tamsil::Error::message(std::string(kNoRecordingContained));
  }
  return connector.source.get();
}

// The version of the header word `word` picks, written on success only.
template <class Word>
Error version_export(const char* name, WorldConnector* context, Version* version, Word word) {
  if (version == nullptr) return Error_NullPointerPassed;
  return tamsil::capi::method_frame(name, context, [&](WorldConnector& connector) -> Status {
    Replay* source = TAMSIL_TRY(contained(connector));
    const StreamHeader header = TAMSIL_TRY(tamsil::capi::ready_header(*source));
    *version = tamsil::FormatId::version(word(header));
    return tamsil::ok_status();
  });
}

}  // namespace

extern "C" {

TAMSIL_API Error world_connector_from_file(WorldConnector** context, const char* uri) noexcept {
  return tamsil::capi::constructor_frame(
      __func__, context, [&]() -> Result<std::unique_ptr<WorldConnector>> {
        const std::string_view path = TAMSIL_TRY(tamsil::capi::c_string(uri));
        return connector_over(tamsil::open_recording(path));
      });
}

TAMSIL_API Error world_connector_from_multiple_files(WorldConnector** context,
                                                     const MultipleFiles* sources) noexcept {
  if (sources == nullptr) {
    if (context != nullptr) *context = nullptr;
    return Error_NullPointerPassed;
  }
  return tamsil::capi::constructor_frame(
      __func__, context, [&]() -> Result<std::unique_ptr<WorldConnector>> {
        Result<std::unique_ptr<tamsil::MultiReplay>> merged =
            tamsil::MultiReplay::open(sources->paths);
        if (!merged.ok()) return std::move(merged).error();
        return connector_over(std::unique_ptr<Replay>(std::move(merged).value()));
      });
}

TAMSIL_API Error world_connector_from_network(WorldConnector** context, const char* uri,
                                              const char* mirror_copy) noexcept {
  return tamsil::capi::constructor_frame(
      __func__, context, [&]() -> Result<std::unique_ptr<WorldConnector>> {
        const std::string_view address = TAMSIL_TRY(tamsil::capi::c_string(uri));
        // No mirror without a path; a path that is not valid UTF-8 is refused
        // rather than taken for no mirror.
        std::optional<std::string_view> mirror;
        if (mirror_copy != nullptr) mirror = TAMSIL_TRY(tamsil::capi::c_string(mirror_copy));
        return connector_over(tamsil::connect_recording(address, mirror));
      });
}

TAMSIL_API Error world_connector_connection_state(WorldConnector* context,
                                                  ConnectionReadyState* ready_state) noexcept {
  if (ready_state == nullptr) return Error_NullPointerPassed;
  return tamsil::capi::method_frame(__func__, context, [&](WorldConnector& connector) -> Status {
    Replay* source = TAMSIL_TRY(contained(connector));
    const std::optional<StreamHeader> header = TAMSIL_TRY(source->header());
    *ready_state = header ? ConnectionReadyState_HeadersReady : ConnectionReadyState_NotReady;
    return tamsil::ok_status();
  });
}

TAMSIL_API Error world_connector_app_version(WorldConnector* context, Version* version) noexcept {
  return version_export(__func__, context, version,
                        [](const StreamHeader& header) { return header.application; });
}

TAMSIL_API Error world_connector_stream_version(WorldConnector* context,
                                                Version* version) noexcept {
  return version_export(__func__, context, version,
                        [](const StreamHeader& header) { return header.stream; });
}

TAMSIL_API Error world_connector_check_compatible(WorldConnector* context) noexcept {
  return tamsil::capi::method_frame(__func__, context, [&](WorldConnector& connector) -> Status {
    Replay* source = TAMSIL_TRY(contained(connector));
    return tamsil::capi::check_compatible(*source);
  });
}

TAMSIL_API Error world_connector_destroy(WorldConnector** context) noexcept {
  return tamsil::capi::destroy_frame(__func__, context);
}

// Allocation is the only thing that can fail here; it is reported as Error.
TAMSIL_API Error multiple_files_new(MultipleFiles** context) noexcept {
  if (context == nullptr) return Error_NullPointerPassed;
  *context = nullptr;
  MultipleFiles* list = new (std::nothrow) MultipleFiles();
  if (list == nullptr) return Error_Error;
  *context = list;
  return Error_Ok;
}

TAMSIL_API Error multiple_files_add_file(MultipleFiles* context, const char* source) noexcept {
  return tamsil::capi::method_frame(__func__, context, [&](MultipleFiles& list) -> Status {
    const std::string_view path = TAMSIL_TRY(tamsil::capi::c_string(source));
    list.paths.emplace_back(path);
    return tamsil::ok_status();
  });
}

TAMSIL_API Error multiple_files_destroy(MultipleFiles** context) noexcept {
  if (context == nullptr || *context == nullptr) return Error_NullPointerPassed;
  delete *context;
  *context = nullptr;
  return Error_Ok;
}

}  // extern "C"
