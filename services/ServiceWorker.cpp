#include "services/ServiceWorker.h"

#include <limits>
#include <random>

namespace kestrovanmixer::services
{

ServiceWorker::ServiceWorker(ServiceWorkerConfig config)
    : mConfig(std::move(config)), mStop(mConfig.clock ? *mConfig.clock : SteadyWaitClock())
{
  if (mConfig.startThread) mThread = std::thread(&ServiceWorker::ThreadMain, this);
}

ServiceWorker::~ServiceWorker()
{
  mStop.Request();
  if (mThread.joinable()) mThread.join();
}

void ServiceWorker::ThreadMain()
{
  // Nothing may leave this thread: an exception here would end the host with the user's project.
  try
  {
    const std::uint32_t randomMs = RandomDelayMs();
    const std::int64_t startMs = mConfig.startDelayMs > std::numeric_limits<std::int64_t>::max() - randomMs
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : mConfig.startDelayMs + randomMs;
    if (!SleepFor(startMs)) return;
    WaitClock& clock = mStop.Clock();
    const auto period = std::chrono::milliseconds(mConfig.periodMs);
    WaitClock::TimePoint last = clock.Now() - period; // the first pass runs at once
    for (;;)
    {
      if (clock.Now() - last >= period)
      {
        RunPass();
        last = clock.Now(); // the period counts from the end of the pass
      }
      if (!SleepFor(mConfig.waitSliceMs)) return;
    }
  }
  catch (...)
  {
    // Only the random source or a lock can get here; the worker ends silently.
  }
}

std::uint32_t ServiceWorker::RandomDelayMs()
{
  if (mConfig.random) return UniformUpTo(mConfig.random, mConfig.randomDelayMaxMs);
  std::mt19937 generator(std::random_device{}());
  return UniformUpTo(generator, mConfig.randomDelayMaxMs);
}

void ServiceWorker::RunPass()
{
  if (!mConfig.periodicHook) return;
  try
  {
    mConfig.periodicHook(mStop);
  }
  catch (...)
  {
    // A failed pass counts as a pass: the next one waits for the period, silently.
  }
}

bool ServiceWorker::SleepFor(std::int64_t ms)
{
  // now + ms, held at the clock's largest time instead of overflowing.
  const WaitClock::TimePoint now = mStop.Clock().Now();
  if (ms <= 0) return mStop.SleepUntil(now);
  const auto room =
      std::chrono::duration_cast<std::chrono::milliseconds>(WaitClock::TimePoint::max() - now).count();
  return mStop.SleepUntil(ms >= room ? WaitClock::TimePoint::max() : now + std::chrono::milliseconds(ms));
}

} // namespace kestrovanmixer::services
