#pragma once
// A clock for the service worker that moves only when the test moves it: the test waits until the
// worker sleeps, learns the time it sleeps until, and moves the clock there to wake it. Hours of the
// worker's schedule thus pass in a moment, and exactly.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "services/StopSignal.h"

namespace testsupport
{

class ManualClock final : public kestrovanmixer::services::WaitClock
{
public:
  TimePoint Now() override
  {
    std::lock_guard lock(mMutex);
    return mNow;
  }

  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wakeUp,
                 TimePoint deadline) override
  {
    {
      std::lock_guard guard(mMutex);
      mSleeper = Sleeper{lock.mutex(), &wakeUp, deadline};
      ++mSleeps;
    }
    mChanged.notify_all();
    // The sleeper's lock is held from here until the wait releases it, so a move that takes the
    // lock to wake it cannot come between.
    wakeUp.wait(lock);
    std::lock_guard guard(mMutex);
    mSleeper.reset();
  }

  // Test thread: the time until which the next sleep (one begun after the previous call) lasts.
  // Throws when no thread goes to sleep within a generous bound.
  TimePoint NextSleepUntil()
  {
    std::unique_lock lock(mMutex);
    if (!mChanged.wait_for(lock, std::chrono::seconds(30), [this] { return mSleeper && mSleeps > mSeen; }))
      throw std::runtime_error("nothing went to sleep on the clock");
    mSeen = mSleeps;
    return mSleeper->deadline;
  }

  // Test thread: moves the clock to `time` and wakes the sleeper, which looks at the clock again.
  void MoveTo(TimePoint time)
  {
    std::optional<Sleeper> sleeper;
    {
      std::lock_guard lock(mMutex);
      mNow = time;
      sleeper = mSleeper;
    }
    if (sleeper)
    {
      std::lock_guard lock(*sleeper->mutex);
      sleeper->wakeUp->notify_all();
    }
  }

private:
  struct Sleeper
  {
    std::mutex* mutex;
    std::condition_variable* wakeUp;
    TimePoint deadline;
  };

  std::mutex mMutex; // guards everything below
  std::condition_variable mChanged;
  TimePoint mNow = TimePoint{} + std::chrono::hours(1);
  std::optional<Sleeper> mSleeper;
  std::uint64_t mSleeps = 0; // sleeps begun
  std::uint64_t mSeen = 0;   // sleeps that NextSleepUntil has reported
};

} // namespace testsupport
