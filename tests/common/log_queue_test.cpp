// Each test starts with init(), which replaces the queue's record vector, so
// the tests do not depend on each other's leftovers.
#include "common/log_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/log.hpp"

namespace tamsil {
namespace {

// Holds its own copies of the strings, so a record can be examined after the drain that delivered
// it has ended.
struct Seen {
  uint32_t level;
  std::string message;
  std::string file;
  uint32_t line;
};

// A global, because the callback is a plain function that receives nothing but the message.
std::vector<Seen> g_seen;

void collect(LogMessage m) {
  g_seen.push_back({static_cast<uint32_t>(m.level), m.message, m.file, m.line});
}

// Clears first, so the result holds only what this drain delivered. It is returned as a copy,
// which a later drain does not touch.
std::vector<Seen> drain() {
  g_seen.clear();
  LogQueue::instance().drain(&collect);
  return g_seen;
}

// A wait of 0 keeps the wait already set, so the 5 s chosen by the concurrency test stays in force
// for any test that runs after it in the same process.
void init(LogLevel level, uint32_t wait = 0) { LogQueue::instance().init({level, wait}); }

TEST(LogQueueTest, MaximumLevelFiltersBeforeQueueing) {
  init(LogLevel_Error);
  TAMSIL_LOG(LogLevel_Info, "info line");
  TAMSIL_LOG(LogLevel_Error, "error ", 42);
  auto seen = drain();
  ASSERT_EQ(seen.size(), 1u);
  // A smaller number is more severe: Error is 1 and Info is 3. A maximum of Info therefore admits
  // both and stops Debug.
  EXPECT_EQ(seen[0].level, 1u);
  EXPECT_EQ(seen[0].message, "error 42");

  init(LogLevel_Info);
  TAMSIL_LOG(LogLevel_Info, "info line");
  TAMSIL_LOG(LogLevel_Debug, "debug line");
  TAMSIL_LOG(LogLevel_Error, "error line");
  seen = drain();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, "info line");
  EXPECT_EQ(seen[0].level, 3u);
  EXPECT_EQ(seen[1].message, "error line");
}

TEST(LogQueueTest, LevelAboveTraceLetsEverythingThroughAndOffNothing) {
  init(static_cast<LogLevel>(9));
  TAMSIL_LOG(LogLevel_Trace, "trace");
  EXPECT_EQ(drain().size(), 1u);
  init(LogLevel_Off);
  TAMSIL_LOG(LogLevel_Error, "error");
  EXPECT_TRUE(drain().empty());
}

TEST(LogQueueTest, RecordsCarryTheirSiteAndArriveInOrder) {
  init(LogLevel_Trace);
  for (int i = 0; i < 3; ++i) TAMSIL_LOG(LogLevel_Warn, "record ", i);
  // Refers to the logging loop directly above, so the two lines must stay next to each other.
  const uint32_t line = __LINE__ - 1;
  auto seen = drain();
  ASSERT_EQ(seen.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].message, "record " + std::to_string(i));
    EXPECT_EQ(seen[i].line, line);
    EXPECT_NE(seen[i].file.find("log_queue_test.cpp"), std::string::npos);
  }
  // The earlier records must not come back: a drain removes what it delivers.
  TAMSIL_LOG(LogLevel_Warn, "newer");
  seen = drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "newer");
}

TEST(LogQueueTest, UnknownSiteAndEmbeddedNul) {
  init(LogLevel_Trace);
  // The explicit length 8 keeps the bytes after the NUL (4 + 1 + 3). Such a message arrives empty
  // as a whole, not cut down to "with", and a null file becomes "<unknown>".
  log::write(2, std::string("with\0nul", 8), nullptr, 0);
  auto seen = drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "");
  EXPECT_EQ(seen[0].file, "<unknown>");
  EXPECT_EQ(seen[0].line, 0u);
}

TEST(LogQueueTest, SecondInitDropsUndeliveredRecords) {
  init(LogLevel_Trace);
  TAMSIL_LOG(LogLevel_Error, "lost");
  init(LogLevel_Trace);
  TAMSIL_LOG(LogLevel_Error, "kept");
  auto seen = drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "kept");
}

TEST(LogQueueTest, NullCallbackLeavesTheQueueAsItIs) {
  init(LogLevel_Trace);
  TAMSIL_LOG(LogLevel_Error, "waiting");
  LogQueue::instance().drain(nullptr);
  auto seen = drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "waiting");
}

// Counts callback calls and is never decremented, so only the first call logs and drains again.
// Without that limit every call would add another record.
int g_depth = 0;
std::vector<std::string> g_nested;

void log_and_drain_again(LogMessage m) {
  g_nested.push_back(m.message);
  if (g_depth++ == 0) {
    TAMSIL_LOG(LogLevel_Error, "from inside the callback");
    LogQueue::instance().drain(&log_and_drain_again);
  }
}

TEST(LogQueueTest, CallbackMayLogAndDrainAgain) {
  init(LogLevel_Trace);
  g_depth = 0;
  g_nested.clear();
  TAMSIL_LOG(LogLevel_Error, "first");
  TAMSIL_LOG(LogLevel_Error, "second");
  LogQueue::instance().drain(&log_and_drain_again);
  // The outer drain takes "first" and "second" out of the queue before it calls back. The inner
  // drain then finds only the record logged inside the callback, and "second" follows once the
  // outer one resumes.
  const std::vector<std::string> expected = {"first", "from inside the callback", "second"};
  EXPECT_EQ(g_nested, expected);
  EXPECT_TRUE(drain().empty());
}

TEST(LogQueueTest, ConcurrentProducersLoseNothingWithALongWait) {
  init(LogLevel_Trace, 5000000);  // 5 s, far more than any contention here
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) TAMSIL_LOG(LogLevel_Info, t, ":", i);
    });
  }
  for (auto& thread : threads) thread.join();
  auto seen = drain();
  ASSERT_EQ(seen.size(), size_t{kThreads * kPerThread});
  // Each producer's records keep their own order.
  std::vector<int> next(kThreads, 0);
  // A message reads "thread:index", for example "2:17", and next[t] is the index due from thread
  // t. Records of different threads may interleave in any way, so only the order within a thread
  // is checked.
  for (const Seen& s : seen) {
    const int t = std::stoi(s.message.substr(0, s.message.find(':')));
    const int i = std::stoi(s.message.substr(s.message.find(':') + 1));
    EXPECT_EQ(i, next[t]++);
  }
}

}  // namespace
}  // namespace tamsil
