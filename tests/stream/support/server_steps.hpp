// Helpers of the StreamServer tests: a server on a loopback port the OS
// chose, and steps of it with polls of raw readers until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

#include "stream/support/loopback.hpp"
#include "stream/transport/stream_server.hpp"

namespace tamsil::testing {

inline std::unique_ptr<StreamServer> make_server(
    uint64_t threshold = StreamServer::kDefaultThreshold, StreamServer::Hooks hooks = {}) {
  auto server =
      StreamServer::create(platform::SocketAddress::ipv4_loopback(0), threshold, std::move(hooks));
  EXPECT_TRUE(server.ok()) << server.error().render();
  return server.ok() ? std::move(server).value() : nullptr;
}

// Steps the server (an empty write) and polls the readers until `done`.
inline bool pump(StreamServer& server, std::initializer_list<RawReader*> readers,
                 const std::function<bool()>& done) {
  return eventually([&] {
    EXPECT_TRUE(server.write({}).ok());
    for (RawReader* reader : readers) reader->poll();
    return done();
  });
}

}  // namespace tamsil::testing
