#include "services/ServiceWorker.h"

#include <limits>
#include <random>

namespace morvathine::services
{

namespace
{

using Clock = std::chrono::steady_clock;

// now + ms, held at the clock's largest time instead of overflowing.
Clock::time_point DeadlineAfter(std::int64_t ms)
{
  const Clock::time_point now = Clock::now();
  if (ms <= 0) return now;
  const auto room =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now).count();
  if (ms >= room) return Clock::time_point::max();
  return now + std::chrono::milliseconds(ms);
}

} // namespace

ServiceWorker::ServiceWorker(ServiceWorkerConfig config) : mConfig(std::move(config))
{
  if (mConfig.startThread) mThread = std::thread(&ServiceWorker::ThreadMain, this);
}

ServiceWorker::~ServiceWorker()
{
  {
    std::lock_guard lock(mMutex);
    mStopRequested = true;
  }
  mWakeUp.notify_all();
  if (mThread.joinable()) mThread.join();
}

void ServiceWorker::ThreadMain()
{
  // Nothing may leave this thread: an exception here would end the host with the user's project.
  try
  {
    std::mt19937 generator(std::random_device{}());
    const std::uint32_t randomMs = UniformUpTo(generator, mConfig.randomDelayMaxMs);
    const std::int64_t startMs = mConfig.startDelayMs > std::numeric_limits<std::int64_t>::max() - randomMs
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : mConfig.startDelayMs + randomMs;
    if (!SleepFor(startMs)) return;
    const auto period = std::chrono::milliseconds(mConfig.periodMs);
    Clock::time_point last = Clock::now() - period; // the first pass runs at once
    for (;;)
    {
      if (Clock::now() - last >= period)
      {
        RunPass();
        last = Clock::now(); // the period counts from the end of the pass
      }
      std::unique_lock lock(mMutex);
      WaitUntil(lock, DeadlineAfter(mConfig.waitSliceMs));
      if (mStopRequested) return;
    }
  }
  catch (...)
  {
    // Only the random source or the clock's mutex can get here; the worker ends silently.
  }
}

void ServiceWorker::RunPass()
{
  if (!mConfig.periodicHook) return;
  try
  {
    mConfig.periodicHook();
  }
  catch (...)
  {
    // A failed pass counts as a pass: the next one waits for the period, silently.
  }
}

bool ServiceWorker::SleepFor(std::int64_t ms)
{
  std::unique_lock lock(mMutex);
  WaitUntil(lock, DeadlineAfter(ms));
  return !mStopRequested;
}

void ServiceWorker::WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline)
{
  mWakeUp.wait_until(lock, deadline, [this] { return mStopRequested; });
}

} // namespace morvathine::services
