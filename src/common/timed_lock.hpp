// TimedLock: a lock that a caller may wait for at most until a deadline,
// made of a plain mutex and a condition variable.
//
// std::timed_mutex::try_lock_until with a steady_clock deadline goes through
// pthread_mutex_clocklock, which ThreadSanitizer does not intercept: it saw
// no lock there and reported every access under it as a race (and the unlock
// as one of an unlocked mutex), in our tests and in every application that
// runs it over us. Here the mutex is only held to change `held_`, and the
// waits are condition-variable waits, which the sanitizers follow; what the
// lock protects is ordered by the mutex's lock and unlock around `held_`.
//
// It meets the standard's TimedLockable requirements for steady_clock
// deadlines, so std::unique_lock and std::lock_guard take it. Not recursive;
// unlock() only by the holder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tamsil {

class TimedLock {
 public:
  void lock() {
    std::unique_lock<std::mutex> guard(mutex_);
    released_.wait(guard, [&] { return !held_; });
    held_ = true;
  }

  bool try_lock() {
    const std::lock_guard<std::mutex> guard(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
  }

  // Waits until the lock is free or the deadline has passed.
  bool try_lock_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(mutex_);
    if (!released_.wait_until(guard, deadline, [&] { return !held_; })) return false;
    held_ = true;
    return true;
  }

  void unlock() {
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      held_ = false;
    }
    released_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};

}  // namespace tamsil
