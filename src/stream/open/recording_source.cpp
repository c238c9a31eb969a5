/*
 * Builds the replay of a recording from disk or from a network stream. On disk, the recording
 * itself must open, while its companion is checked step by step and dropped at the first obstacle,
 * so that its checks cannot fail the opening. A usable pair is merged into one replay. From the
 * network, a client feeds a single replay and may copy what it receives to a mirror file.
 */
#include "stream/open/recording_source.hpp"

#include <string>
#include <utility>
#include <vector>

#include "common/log.hpp"
#include "platform/path.hpp"
#include "platform/socket_address.hpp"
#include "stream/io/companion_path.hpp"
#include "stream/replay/multi_replay.hpp"
#include "stream/replay/single_replay.hpp"
#include "stream/transport/net_client.hpp"
#include "stream/transport/stream_mirror.hpp"

namespace tamsil {

namespace {

void ignore_companion(const std::string& companion, std::string_view reason) {
  TAMSIL_LOG(LogLevel_Warn, "Ignoring companion file ", companion, ": ", reason);
}

// The companion's replay, or null when there is none to read.
std::unique_ptr<SingleReplay> open_companion(std::string_view recording) {
  const std::string companion = companion_path(recording);
  platform::PathStatus status;
  if (platform::OsStatus found = platform::stat_path(companion, &status); !found.ok()) {
    // Having no companion is an ordinary case and stays silent; a lookup that fails for another
    // reason is logged.
    if (found.kind() != OsErrorKind::NotFound && found.kind() != OsErrorKind::NotADirectory) {
      ignore_companion(companion, found.error().render());
    }
    return nullptr;
  }
  if (!status.regular) {
    ignore_companion(companion, "not a regular file");
    return nullptr;
  }
  platform::PathStatus own;
  // Compares file identity, not path text, so a second name for the recording is not replayed as
  // its companion. When the recording's own status cannot be read, this check is passed over.
  if (platform::stat_path(recording, &own).ok() && own.same_file(status)) {
    ignore_companion(companion, "it is the recording itself");
    return nullptr;
  }
  Result<std::unique_ptr<SingleReplay>> opened = SingleReplay::open(companion);
  if (!opened.ok()) {
    ignore_companion(companion, opened.error().render());
    return nullptr;
  }
  // Reading the header here settles whether the companion is usable before it is merged.
  Result<std::optional<StreamHeader>> header = (*opened)->header();
  if (!header.ok()) {
    ignore_companion(companion, header.error().render());
    return nullptr;
  }
  if (!header->has_value()) {
    ignore_companion(companion, "its stream header is incomplete");
    return nullptr;
  }
  return std::move(opened).value();
}

}  // namespace

Result<std::unique_ptr<Replay>> open_recording(std::string_view path) {
  // Opened first, so that a bad recording returns its error before the companion is looked for.
  std::unique_ptr<SingleReplay> recording = TAMSIL_TRY(SingleReplay::open(path));
  std::unique_ptr<SingleReplay> companion = open_companion(path);
  if (companion == nullptr) return std::unique_ptr<Replay>(std::move(recording));
  std::vector<std::unique_ptr<Replay>> sources;
  sources.push_back(std::move(recording));
  sources.push_back(std::move(companion));
  return std::unique_ptr<Replay>(std::make_unique<MultiReplay>(std::move(sources)));
}

Result<std::unique_ptr<Replay>> connect_recording(std::string_view uri,
                                                  std::optional<std::string_view> mirror) {
  const std::optional<platform::SocketAddress> address = platform::SocketAddress::parse(uri);
  if (!address) return Error::message(platform::SocketAddress::parse_error(uri));
  // Stays null without a mirror, which the client takes as nothing to copy to.
  std::unique_ptr<MirrorOutput> mirror_file;
  if (mirror) mirror_file = TAMSIL_TRY(FileMirrorOutput::create(*mirror));
  std::unique_ptr<NetClient> client =
      TAMSIL_TRY(NetClient::connect(*address, std::move(mirror_file)));
  return std::unique_ptr<Replay>(SingleReplay::from_receiver(std::move(client)));
}

}  // namespace tamsil
