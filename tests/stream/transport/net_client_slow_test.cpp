// The reconnect policy on the steady clock, against a loopback port where
// nothing listens: about 4 seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "stream/support/loopback.hpp"
#include "stream/transport/net_client.hpp"

namespace tamsil {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(NetClientSlowTest, ReconnectPolicyOnTheSteadyClock) {
  const platform::SocketAddress address = testing::closed_port();
  // Read before the connect, so the client's own interval cannot begin earlier and the strict 2000
  // ms bound on the first reconnection holds.
  const Clock::time_point start = Clock::now();
  auto client = NetClient::connect(address, nullptr);
  ASSERT_TRUE(client.ok());
  Clock::time_point first{}, second{};
  const Clock::time_point deadline = start + std::chrono::seconds(8);
  while ((*client)->attempts() < 2 && Clock::now() < deadline) {
    Result<uint64_t> step = (*client)->receive();
    // The epoch value marks `first` as unset, so later steps with one attempt leave it alone.
    if ((*client)->attempts() == 1 && first == Clock::time_point{}) first = Clock::now();
    if ((*client)->attempts() < 2) {
      ASSERT_TRUE(step.ok()) << "no error before the second reconnection: "
                             << step.error().render();
    } else {
      second = Clock::now();
      ASSERT_FALSE(step.ok());
      EXPECT_EQ(step.error().message(), "Could not connect to destination.");
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  // Stops here if the deadline ended the loop, since `second` may then still be unset.
  ASSERT_EQ((*client)->attempts(), 2u);
  EXPECT_GT(first - start, milliseconds(2000));
  EXPECT_LT(first - start, milliseconds(3000));
  // `first` is read after the step that reconnected, so the measured gap can fall short: an
  // attempt at 2001 ms noted at 2003 and the next at 4002 give 1999 ms.
  EXPECT_GT(second - first, milliseconds(2000) - milliseconds(10));
  EXPECT_LT(second - first, milliseconds(3000));
  // From then on every step fails, without waiting for a reconnection.
  Result<uint64_t> after = (*client)->receive();
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error().message(), "Could not connect to destination.");
  // This step follows at once, well within the 2 s interval, so no third attempt is due.
  EXPECT_EQ((*client)->attempts(), 2u);
}

}  // namespace
}  // namespace tamsil
