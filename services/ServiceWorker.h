#pragma once
// The one background thread of a plug-in instance. After a start delay with a random part (so that
// instances created together do not all start at once) it runs its periodic hook, then again
// whenever the period has passed since the end of the previous pass, until its owner destroys it.
// Destroying it never waits for the network: the pass learns of the stop and its fetch ends at once.

#include "services/StopSignal.h"

#include <cstdint>
#include <functional>
#include <thread>

namespace kestrovanmixer::services
{

struct ServiceWorkerConfig
{
  std::int64_t startDelayMs = 4000; // fixed part of the start delay
  bool startThread = true;
  // The work of one pass; may be empty. The worker's stop is requested on `stop` while a pass may
  // still run: work that waits (a fetch) ends as soon as it is.
  std::function<void(StopSignal& stop)> periodicHook;
  // Tests only: the schedule's fixed values shortened, the clock it runs on, and the source of the
  // random part of the start delay.
  std::uint32_t randomDelayMaxMs = 6000; // the random part is 0..this, uniformly
  std::int64_t periodMs = 600000;        // from the end of one pass to the next
  std::int64_t waitSliceMs = 5000;       // longest single wait between looks at the clock
  WaitClock* clock = nullptr;            // null: the steady clock; else it outlives the worker
  std::function<std::uint32_t()> random; // empty: a Mersenne Twister seeded by the system's source
};

// A uniform draw from 0..max (both included) by multiply-and-reject: the high half of x * (max + 1)
// is the candidate, and draws whose low half falls below 2^32 mod (max + 1) are rejected, so no value
// is favoured by the remainder.
template <class Generator>
std::uint32_t UniformUpTo(Generator& generator, std::uint32_t max)
{
  const std::uint64_t range = std::uint64_t{max} + 1;
  const auto threshold = static_cast<std::uint32_t>((std::uint64_t{1} << 32) % range);
  for (;;)
  {
    const std::uint64_t product = std::uint64_t{static_cast<std::uint32_t>(generator())} * range;
    if (static_cast<std::uint32_t>(product) >= threshold) return static_cast<std::uint32_t>(product >> 32);
  }
}

class ServiceWorker
{
public:
  // Owner's thread. Starts the thread when config.startThread is set; a thread that cannot start
  // throws std::system_error.
  explicit ServiceWorker(ServiceWorkerConfig config);
  // Owner's thread (never the worker's own): requests the stop and joins the thread. A running pass
  // ends early: its fetch is abandoned, and only its file work is waited for.
  ~ServiceWorker();
  ServiceWorker(const ServiceWorker&) = delete;
  ServiceWorker& operator=(const ServiceWorker&) = delete;

private:
  void ThreadMain();
  // The random part of the start delay, uniform over 0..randomDelayMaxMs.
  std::uint32_t RandomDelayMs();
  void RunPass();
  // Waits up to ms; false when a stop was requested (at once when it already was).
  bool SleepFor(std::int64_t ms);

  ServiceWorkerConfig mConfig;
  StopSignal mStop;
  std::thread mThread; // last: starts once everything above exists
};

} // namespace kestrovanmixer::services
