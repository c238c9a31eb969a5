/*
 * Creates a writer on one candidate port after another until one succeeds, and leaves it to the
 * caller to destroy.
 */
#include "capi/support/socket_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace tamsil_test {

WorldWriter* socket_writer(std::string* uri) {
  std::random_device random;
  // The highest start is 65151, so the last port tried is 65170, below 65535.
  const uint32_t first = 49152 + random() % 16000;
  for (uint32_t port = first; port < first + 20; ++port) {
    *uri = "127.0.0.1:" + std::to_string(port);
    WorldWriter* writer = nullptr;
    if (world_writer_from_uri(&writer, uri->c_str()) == Error_Ok) return writer;
  }
  ADD_FAILURE() << "no free port from " << first;
  return nullptr;
}

}  // namespace tamsil_test
