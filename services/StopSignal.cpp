/*
 * Request sets the flag under the mutex, wakes sleepers and runs each registered OnStop action
 * while still holding that mutex. SleepUntil waits on the clock until the flag or the deadline.
 * OnStop registers and unregisters under the same mutex.
 */
#include "services/StopSignal.h"

#include <algorithm>

namespace kestrovanmixer::services
{

namespace
{

class SteadyClock final : public WaitClock
{
public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wakeUp,
                 TimePoint deadline) override
  {
    wakeUp.wait_until(lock, deadline);
  }
};

} // namespace

WaitClock& SteadyWaitClock()
{
  static SteadyClock clock;
  return clock;
}

StopSignal::StopSignal(WaitClock& clock) : mClock(clock) {}

void StopSignal::Request()
{
  std::lock_guard lock(mMutex);
  // The exchange lets only the first call notify and run the actions; later calls return at once.
  if (mRequested.exchange(true, std::memory_order_acq_rel)) return;
  mWakeUp.notify_all();
  for (OnStop* onStop : mActions)
    onStop->mAction();
}

bool StopSignal::SleepUntil(WaitClock::TimePoint deadline)
{
  std::unique_lock lock(mMutex);
  // The condition is tested again after each wait, because WaitUntil may return early.
  while (!Requested() && mClock.Now() < deadline)
    mClock.WaitUntil(lock, mWakeUp, deadline);
  return !Requested();
}

StopSignal::OnStop::OnStop(StopSignal& signal, std::function<void()> action)
    : mSignal(signal), mAction(std::move(action))
{
  std::lock_guard lock(mSignal.mMutex);
  // Both the test and the push happen under the mutex that Request holds, so the action runs
  // either here or in Request, never in neither.
  if (mSignal.Requested())
    mAction();
  else
    mSignal.mActions.push_back(this);
}

StopSignal::OnStop::~OnStop()
{
  // Taking the lock also waits for the action, should the stop be running it right now.
  std::lock_guard lock(mSignal.mMutex);
  std::erase(mSignal.mActions, this);
}

} // namespace kestrovanmixer::services
