// Fuzz target: the input as the stream of a TCP recorder, served from a
// loopback listener to a network connector in growing pieces (1, 2, 4, ...
// bytes) with a read between pieces, then closed; then every reader query and
// a world view on what was read.
//
// The connector mirrors what it receives into a file; once the reader is
// gone, the mirror must hold exactly the bytes the connection delivered. Each
// wait on the loopback connection is bounded (1 s), so an input takes at most
// a few seconds even when the kernel holds data back.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/socket.hpp"
#include "platform/socket_address.hpp"
#include "support/exercise.hpp"
#include "support/findings.hpp"
#include "support/memory_bound.hpp"
#include "support/scratch_files.hpp"
#include "support/targets.hpp"
#include "tamsil.h"

namespace {

using tamsil::platform::Readiness;
using tamsil::platform::Socket;
using tamsil::platform::SocketAddress;

constexpr std::chrono::seconds kWait{1};
// Reads after the close: the end of the stream shows at the first one that
// finds the connection closed; the others must change nothing.
constexpr int kReadsAfterClose = 3;

struct Listener {
  Socket socket;
  std::string uri;

  Listener() {
    if (!Socket::listen(SocketAddress::ipv4_loopback(0), 16, &socket).ok()) {
      tamsil_fuzz::finding("cannot listen on 127.0.0.1");
    }
    SocketAddress bound = SocketAddress::ipv4_loopback(0);
    if (!socket.local_address(&bound).ok()) tamsil_fuzz::finding("no local address");
    uri = bound.to_string();
  }
};

bool wait_for(const Socket& socket, Readiness readiness) {
  bool ready = false;
  return socket.wait(readiness, kWait, &ready).ok() && ready;
}

// Sends all of `bytes`; false when the peer stops taking them.
bool send_all(Socket& socket, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    size_t sent = 0;
    if (!socket.send(bytes.data(), bytes.size(), &sent).ok() &&
        !wait_for(socket, Readiness::Writable)) {
      return false;
    }
    bytes = bytes.subspan(sent);
  }
  return true;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamsil_fuzz;
  start_logging();
  static Listener listener;
  static const std::string mirror = scratch_path("mirror.tamsil");
  const MemoryBound bound(size, kReaderFixedBytes, kReaderBytesPerInputByte);

  WorldConnector* connector = nullptr;
  if (no_panic(world_connector_from_network(&connector, listener.uri.c_str(), mirror.c_str()),
               "world_connector_from_network") != Error_Ok) {
    drain_log();
    return 0;
  }
  Socket peer;
  if (!wait_for(listener.socket, Readiness::Readable) ||
      !listener.socket.accept(&peer, nullptr).ok()) {
    finding("the connector did not connect to the loopback listener");
  }
  exercise_connector(connector);
  WorldReader* reader = nullptr;
  if (no_panic(world_reader_from_connector(&reader, connector), "world_reader_from_connector") !=
      Error_Ok) {
    finding("no reader over a network connector");
  }

  std::span<const uint8_t> rest(data, size);
  size_t delivered = 0;
  bool peer_took_all = true;
  for (size_t piece = 1; !rest.empty() && peer_took_all; piece *= 2) {
    const auto now = rest.first(std::min(piece, rest.size()));
    peer_took_all = send_all(peer, now);
    if (peer_took_all) delivered += now.size();
    rest = rest.subspan(now.size());
    no_panic(world_reader_read_incremental(reader), "world_reader_read_incremental");
  }
  (void)peer.close();
  for (int read = 0; read < kReadsAfterClose; ++read) {
    no_panic(world_reader_read_incremental(reader), "world_reader_read_incremental");
  }
  exercise_reader_and_destroy(reader);
  no_panic(world_connector_destroy(&connector), "world_connector_destroy");

  const std::vector<uint8_t> mirrored = read_file(mirror);
  if (peer_took_all && !std::equal(mirrored.begin(), mirrored.end(), data, data + delivered)) {
    finding("the mirror file differs from the received stream");
  }
  drain_log();
  return 0;
}
