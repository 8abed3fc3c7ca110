/*
 * Registers the plug-in's timers and descriptor handlers and dispatches them step by step. Each of
 * the four registration calls checks the calling thread, takes the mutex and bumps its counter in
 * Calls(). Unregistering moves the matching entries into a local vector declared before the lock,
 * so their references are dropped only after the lock is released. RunTimers and
 * RunReadyEventHandlers walk a copy taken under the lock and call the plug-in without holding it,
 * so a callback may register or unregister freely. Reset empties both lists in the same way.
 */
#include "tools/host/RunLoop.h"

#include <poll.h>

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Linux;

namespace kmhost
{
namespace
{

// Moves the entries of handler from entries to removed; false when there were none.
template <typename Entry, typename Handler>
bool Remove(std::vector<Entry>& entries, const Handler* handler, std::vector<Entry>& removed)
{
  // stable_partition keeps the remaining entries in their original order, which TimerIntervals
  // reports as registration order; every entry of handler goes to the tail, so a handler
  // registered twice is removed completely.
  const auto first = std::stable_partition(entries.begin(), entries.end(),
                                           [&](const Entry& e) { return e.handler.get() != handler; });
  // Moved rather than destroyed here, so the IPtr releases happen when the caller's vector is
  // destroyed, after its lock_guard.
  std::move(first, entries.end(), std::back_inserter(removed));
  entries.erase(first, entries.end());
  // Callers always pass a fresh empty vector, so this is true exactly when this call found the
  // handler.
  return !removed.empty();
}

} // namespace

tresult PLUGIN_API RunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor fd)
{
  CheckCallingThread("RunLoop::registerEventHandler");
  const std::lock_guard lock(mutex);
  // Counted before the argument check, so rejected calls show up in Calls() as well.
  ++counts.registerEventHandler;
  // Only negative descriptors are rejected; descriptor 0 is accepted.
  if (!handler || fd < 0) return kInvalidArgument;
  // Duplicates are not checked: one handler may hold several entries, each polled separately.
  eventHandlers.push_back({IPtr<IEventHandler>(handler), fd});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(IEventHandler* handler)
{
  CheckCallingThread("RunLoop::unregisterEventHandler");
  std::vector<EventHandler> removed; // released after the lock: a release may call back into us
  const std::lock_guard lock(mutex);
  ++counts.unregisterEventHandler;
  // An unknown handler, null included, gives kInvalidArgument.
  return Remove(eventHandlers, handler, removed) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API RunLoop::registerTimer(ITimerHandler* handler, TimerInterval milliseconds)
{
  CheckCallingThread("RunLoop::registerTimer");
  const std::lock_guard lock(mutex);
  ++counts.registerTimer;
  if (!handler) return kInvalidArgument;
  // The interval is stored only for TimerIntervals; RunTimers ignores it.
  timers.push_back({IPtr<ITimerHandler>(handler), milliseconds});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(ITimerHandler* handler)
{
  CheckCallingThread("RunLoop::unregisterTimer");
  std::vector<Timer> removed;
  const std::lock_guard lock(mutex);
  ++counts.unregisterTimer;
  return Remove(timers, handler, removed) ? kResultOk : kInvalidArgument;
}

template <typename Entry>
std::vector<Entry> RunLoop::Snapshot(const std::vector<Entry>& entries) const
{
  const std::lock_guard lock(mutex);
  // Each copied IPtr adds a reference, so a handler unregistered during a round stays alive until
  // the copy is destroyed.
  return entries;
}

int RunLoop::RunTimers()
{
  const HostCall dispatch;
  int fired = 0;
  for (const Timer& timer : Snapshot(timers))
  {
    // A timer unregistered by an earlier callback of this round is not fired any more.
    bool stillRegistered = false;
    {
      // The handler is compared, not the entry, so a handler unregistered and registered again
      // within the same round still fires; timers registered during the round are not in the
      // snapshot.
      const std::lock_guard lock(mutex);
      stillRegistered = std::any_of(timers.begin(), timers.end(),
                                    [&](const Timer& t) { return t.handler == timer.handler; });
    }
    if (!stillRegistered) continue;
    // Called without the lock: mutex is a plain std::mutex, so a callback that registers or
    // unregisters while it was held would deadlock.
    timer.handler->onTimer();
    ++fired;
  }
  return fired;
}

int RunLoop::RunReadyEventHandlers()
{
  const HostCall dispatch;
  int called = 0;
  for (const EventHandler& e : Snapshot(eventHandlers))
  {
    // A zero timeout makes poll return at once. Only POLLIN counts, so a descriptor reporting just
    // POLLHUP or POLLERR is skipped. Unlike RunTimers, there is no recheck: a handler unregistered
    // by an earlier callback of the same round is still called.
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
  // The swaps leave both members empty; the old entries are released when the locals are destroyed
  // after the lock.
  droppedTimers.swap(timers);
  droppedHandlers.swap(eventHandlers);
}

} // namespace kmhost
