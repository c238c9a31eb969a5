// Runs in a process of its own: it needs the log queue as it is at load.
#include <gtest/gtest.h>

#include "common/log.hpp"
#include "common/log_queue.hpp"

namespace tamsil {
namespace {

int g_calls = 0;
void count(LogMessage) { ++g_calls; }

TEST(LogQueueAtLoad, NothingIsRecordedBeforeInitAndTheWaitIsKeptBy0) {
  EXPECT_FALSE(log::enabled(1));
  log::write(1, "dropped: no logger installed", "f", 1);
  LogQueue::instance().log(1, "dropped: no record vector", "f", 1);
  LogQueue::instance().drain(&count);
  LogQueue::instance().drain(nullptr);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(LogQueue::instance().wait_micros(), 10000u);

  LogQueue::instance().init({LogLevel_Error, 0});
  EXPECT_EQ(LogQueue::instance().wait_micros(), 10000u);
  LogQueue::instance().init({LogLevel_Error, 250});
  EXPECT_EQ(LogQueue::instance().wait_micros(), 250u);
  LogQueue::instance().init({LogLevel_Error, 0});
  EXPECT_EQ(LogQueue::instance().wait_micros(), 250u);

  TAMSIL_LOG(LogLevel_Error, "now recorded");
  LogQueue::instance().drain(&count);
  EXPECT_EQ(g_calls, 1);
}

}  // namespace
}  // namespace tamsil
