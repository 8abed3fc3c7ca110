#pragma once
// A request to stop, which a thread can sleep on and which work in progress can act on: the thread
// that asks for the stop runs every action registered at that moment (waking a network wait, for
// example), so asking never waits for the work itself.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace kestrovanmixer::services
{

// The clock that sleeps on a StopSignal run on: the steady clock in the product; a test may put in a
// clock that it moves on itself.
class WaitClock
{
public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~WaitClock() = default;
  virtual TimePoint Now() = 0;
  // With `lock` held: blocks until `wakeUp` is notified or this clock reaches `deadline`. May return
  // early; the caller looks again.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wakeUp,
                         TimePoint deadline) = 0;
};

// The steady clock, shared by everyone.
WaitClock& SteadyWaitClock();

class StopSignal
{
public:
  // `clock` must outlive the signal.
  explicit StopSignal(WaitClock& clock = SteadyWaitClock());
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Any thread, any number of times: marks the stop, wakes the sleepers and, the first time, runs the
  // registered actions on the calling thread.
  void Request();
  // Any thread; takes no lock, so an action may be waited for under a lock that tests this.
  bool Requested() const { return mRequested.load(std::memory_order_acquire); }

  // Sleeps until a stop is requested or the clock reaches the deadline; false when a stop came (at
  // once when it already had).
  bool SleepUntil(WaitClock::TimePoint deadline);
  WaitClock& Clock() const { return mClock; }

  // While an OnStop lives, its action runs on the thread that requests the stop; when the stop came
  // before, it runs at once, on the constructing thread. The action must be short, must not throw and
  // must not touch the signal. Once the destructor has returned the action is not running and never
  // will.
  class OnStop
  {
  public:
    OnStop(StopSignal& signal, std::function<void()> action);
    ~OnStop();
    OnStop(const OnStop&) = delete;
    OnStop& operator=(const OnStop&) = delete;

  private:
    friend class StopSignal;
    StopSignal& mSignal;
    std::function<void()> mAction;
  };

private:
  WaitClock& mClock;
  std::mutex mMutex; // guards mActions and the change of mRequested; held while the actions run
  std::condition_variable mWakeUp;
  std::atomic<bool> mRequested{false};
  std::vector<OnStop*> mActions;
};

} // namespace kestrovanmixer::services
