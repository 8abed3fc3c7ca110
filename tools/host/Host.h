#pragma once
// The test host as a DAW: one loaded module, one user-interface thread (on Linux a run loop shared by
// every instance, on Windows the calling thread's message queue), and a host context per instance,
// plain or playing REAPER. It checks the thread of every call the plug-in makes into it
// (CallingThread.h).

#include <memory>
#include <string>

#include "tools/host/FakeReaper.h"
#include "tools/host/HostContext.h"
#include "tools/host/Instance.h"
#include "tools/host/Module.h"
#if defined(__linux__)
#include "tools/host/RunLoop.h"
#endif

namespace kmhost
{

// The bundle directory the build produces.
std::string BuiltBundlePath();

struct HostOptions
{
  std::string name = "km-host";
#if defined(__linux__)
  // Where the run loop is offered besides the editor's plug frame; where it is offered nowhere, the
  // plug-in runs its own timer.
  RunLoopOffer runLoopOffer = RunLoopOffer::kHostContext;
#endif
  // Hand a host context to IPluginFactory3::setHostContext after loading (on Linux offering the run
  // loop as runLoopOffer says).
  bool setFactoryHostContext = true;
};

// How an instance meets REAPER: with a FakeReaper its context answers IReaperHostApplication and
// getReaperParent(1) gives track (which may be null).
struct ReaperPlacement
{
  std::shared_ptr<FakeReaper> reaper;
  ReaperTrack* track = nullptr;
};

class Host
{
public:
  // Null with a reason in error when the module does not load.
  static std::unique_ptr<Host> Load(const std::string& bundlePath, std::string& error,
                                    const HostOptions& options = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const std::shared_ptr<Module>& GetModule() const { return module; }
#if defined(__linux__)
  // The host's run loop, wherever it is offered.
  RunLoop* Loop() const
  {
    return runLoop.get();
  }
#endif
  // The result of setHostContext at load, or kNotImplemented when not made.
  Steinberg::tresult FactoryContextResult() const
  {
    return factoryContextResult;
  }

  // A new initialised instance with a context of its own; null with a reason in error.
  std::unique_ptr<Instance> CreateInstance(std::string& error, const ReaperPlacement& reaper = {},
                                           const InstanceOptions& options = {});
  // Runs the user-interface thread for ticks idle periods on this thread, as a DAW does: on Linux it
  // fires the run loop's timers ticks times; on Windows it waits one idle period (so that every timer
  // of this thread is due) and then handles the queued messages, ticks times, each timer's message at
  // most once a period. Returns the number of timer calls.
  int Idle(int ticks = 1);

private:
  Host() = default;

  std::shared_ptr<Module> module;
  HostOptions options;
#if defined(__linux__)
  Steinberg::IPtr<RunLoop> runLoop;
#endif
  Steinberg::IPtr<HostContext> factoryContext;
  Steinberg::tresult factoryContextResult = Steinberg::kNotImplemented;
};

} // namespace kmhost
