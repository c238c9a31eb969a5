#include "common/timed_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace tamsil {
namespace {

using std::chrono::steady_clock;

// A held lock refuses at once and at a passed deadline; once released it is
// taken again.
TEST(TimedLockTest, AHeldLockIsRefusedUntilItIsReleased) {
  TimedLock lock;
  lock.lock();
  EXPECT_FALSE(lock.try_lock());
  EXPECT_FALSE(lock.try_lock_until(steady_clock::now()));
  EXPECT_FALSE(lock.try_lock_until(steady_clock::now() + std::chrono::milliseconds(1)));
  lock.unlock();
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
  EXPECT_TRUE(lock.try_lock_until(steady_clock::now()));
  lock.unlock();
}

// A waiter with a distant deadline gets the lock when its holder releases
// it, and the holder's writes are visible to it (under ThreadSanitizer too).
TEST(TimedLockTest, AWaiterTakesTheLockWhenItIsReleased) {
  TimedLock lock;
  int shared = 0;
  std::atomic<bool> waiting{false};
  lock.lock();
  std::thread waiter([&] {
    waiting.store(true);
    const bool taken = lock.try_lock_until(steady_clock::now() + std::chrono::seconds(30));
    EXPECT_TRUE(taken);
    if (!taken) return;
    EXPECT_EQ(shared, 1);
    shared = 2;
    lock.unlock();
  });
  while (!waiting.load()) std::this_thread::yield();
  shared = 1;
  lock.unlock();
  waiter.join();
  const std::lock_guard<TimedLock> held(lock);
  EXPECT_EQ(shared, 2);
}

}  // namespace
}  // namespace tamsil
