#pragma once
// The host's Linux run loop. A DAW runs the plug-in's timers and file-descriptor handlers on its
// user-interface thread; this one runs them only when asked, on the calling thread, so that tests step
// the plug-in's idle work deterministically.

#include <mutex>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "tools/host/HostObject.h"

namespace kmhost
{

// Where the host offers its run loop to an instance besides the editor's plug frame, which always
// does: DAWs differ. In the host context: the one given to initialize and the one given to the
// factory alike; in the factory's context: that one alone.
enum class RunLoopOffer
{
  kHostContext,
  kFactoryContext,
  kComponentHandler,
  kNowhere
};

class RunLoop : public HostObject<Steinberg::Linux::IRunLoop>
{
public:
  struct Counts
  {
    int registerTimer = 0;
    int unregisterTimer = 0;
    int registerEventHandler = 0;
    int unregisterEventHandler = 0;
  };

  // Any thread.
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  // Fires every registered timer once, whatever its interval; a timer registered or unregistered by a
  // callback takes effect from the next call. Returns the number of timers fired.
  int RunTimers();
  // Calls the handler of every registered descriptor that is readable now, without waiting.
  int RunReadyEventHandlers();
  int TimerCount() const;
  int EventHandlerCount() const;
  // The interval each registered timer asked for, in registration order.
  std::vector<Steinberg::Linux::TimerInterval> TimerIntervals() const;
  Counts Calls() const;
  // Drops every registration: for a host that outlives what the plug-in forgot to unregister.
  void Reset();

private:
  struct Timer
  {
    Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
    Steinberg::Linux::TimerInterval milliseconds;
  };
  struct EventHandler
  {
    Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
    Steinberg::Linux::FileDescriptor fd;
  };

  // A copy taken under the lock, so that callbacks run without it.
  template <typename Entry>
  std::vector<Entry> Snapshot(const std::vector<Entry>& entries) const;

  mutable std::mutex mutex;
  std::vector<Timer> timers;
  std::vector<EventHandler> eventHandlers;
  Counts counts;
};

} // namespace kmhost
