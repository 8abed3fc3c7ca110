#include "tools/host/RunLoop.h"

#include <poll.h>

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Linux;

namespace kmhost
{

tresult PLUGIN_API RunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor fd)
{
  const std::lock_guard lock(mutex);
  ++counts.registerEventHandler;
  if (!handler || fd < 0) return kInvalidArgument;
  eventHandlers.push_back({IPtr<IEventHandler>(handler), fd});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(IEventHandler* handler)
{
  std::vector<EventHandler> removed; // released after the lock: a release may call back into us
  const std::lock_guard lock(mutex);
  ++counts.unregisterEventHandler;
  const auto first = std::stable_partition(eventHandlers.begin(), eventHandlers.end(),
                                           [&](const EventHandler& e) { return e.handler.get() != handler; });
  if (first == eventHandlers.end()) return kInvalidArgument;
  std::move(first, eventHandlers.end(), std::back_inserter(removed));
  eventHandlers.erase(first, eventHandlers.end());
  return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer(ITimerHandler* handler, TimerInterval milliseconds)
{
  const std::lock_guard lock(mutex);
  ++counts.registerTimer;
  if (!handler) return kInvalidArgument;
  timers.push_back({IPtr<ITimerHandler>(handler), milliseconds});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(ITimerHandler* handler)
{
  std::vector<Timer> removed;
  const std::lock_guard lock(mutex);
  ++counts.unregisterTimer;
  const auto first = std::stable_partition(timers.begin(), timers.end(),
                                           [&](const Timer& t) { return t.handler.get() != handler; });
  if (first == timers.end()) return kInvalidArgument;
  std::move(first, timers.end(), std::back_inserter(removed));
  timers.erase(first, timers.end());
  return kResultOk;
}

int RunLoop::RunTimers()
{
  std::vector<Timer> due;
  {
    const std::lock_guard lock(mutex);
    due = timers;
  }
  int fired = 0;
  for (const Timer& timer : due)
  {
    // A timer unregistered by an earlier callback of this round is not fired any more.
    bool stillRegistered = false;
    {
      const std::lock_guard lock(mutex);
      stillRegistered = std::any_of(timers.begin(), timers.end(),
                                    [&](const Timer& t) { return t.handler == timer.handler; });
    }
    if (!stillRegistered) continue;
    timer.handler->onTimer();
    ++fired;
  }
  return fired;
}

int RunLoop::RunReadyEventHandlers()
{
  std::vector<EventHandler> handlers;
  {
    const std::lock_guard lock(mutex);
    handlers = eventHandlers;
  }
  int called = 0;
  for (const EventHandler& e : handlers)
  {
    pollfd p{e.fd, POLLIN, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLIN))
    {
      e.handler->onFDIsSet(e.fd);
      ++called;
    }
  }
  return called;
}

int RunLoop::TimerCount() const
{
  const std::lock_guard lock(mutex);
  return static_cast<int>(timers.size());
}

int RunLoop::EventHandlerCount() const
{
  const std::lock_guard lock(mutex);
  return static_cast<int>(eventHandlers.size());
}

std::vector<TimerInterval> RunLoop::TimerIntervals() const
{
  const std::lock_guard lock(mutex);
  std::vector<TimerInterval> intervals;
  for (const Timer& t : timers)
    intervals.push_back(t.milliseconds);
  return intervals;
}

RunLoop::Counts RunLoop::Calls() const
{
  const std::lock_guard lock(mutex);
  return counts;
}

void RunLoop::Reset()
{
  std::vector<Timer> droppedTimers;
  std::vector<EventHandler> droppedHandlers;
  const std::lock_guard lock(mutex);
  droppedTimers.swap(timers);
  droppedHandlers.swap(eventHandlers);
}

} // namespace kmhost
