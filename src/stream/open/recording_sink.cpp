#include "stream/open/recording_sink.hpp"

#include <memory>
#include <string>
#include <utility>

#include "common/log.hpp"
#include "platform/socket_address.hpp"
#include "stream/io/file_sink.hpp"
#include "stream/transport/stream_server.hpp"

namespace tamsil {

namespace {

bool is_path(std::string_view uri) {
  return uri.find(':') == std::string_view::npos || uri.find('/') != std::string_view::npos ||
         uri.find('\\') != std::string_view::npos;
}

}  // namespace

Result<RecordingSink> open_recording_sink(std::string_view uri) {
  TAMSIL_LOG(LogLevel_Info, "Writing to path ", uri);
  if (is_path(uri)) {
    TAMSIL_LOG(LogLevel_Info, "Writing to path as file");
    return RecordingSink{TAMSIL_TRY(FileSink::create(uri)), false};
  }
  const std::optional<platform::SocketAddress> address = platform::SocketAddress::parse(uri);
  if (!address) {
    // Most often a file name with a ':' in it, such as a time stamp.
    return Error::message(platform::SocketAddress::parse_error(uri) +
                          "; to write a file whose name holds a ':', give it a directory, such "
                          "as ./" +
                          std::string(uri));
  }
  TAMSIL_LOG(LogLevel_Info, "Writing to socket address ", address->to_string());
  std::unique_ptr<StreamServer> server =
      TAMSIL_TRY(StreamServer::create(*address, StreamServer::kDefaultThreshold));
  // Port 0 asks the system for a free port: the log is where a caller learns it.
  if (address->port() == 0) {
    TAMSIL_LOG(LogLevel_Info, "Listening on ", server->address().to_string(),
               ", the port the system chose for port 0");
  }
  return RecordingSink{std::move(server), true};
}

}  // namespace tamsil
