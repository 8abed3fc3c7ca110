#pragma once
// The test host as a DAW: one loaded module, one user-interface run loop shared by every instance, and
// a host context per instance, plain or playing REAPER.

#include <memory>
#include <string>

#include "tools/host/FakeReaper.h"
#include "tools/host/HostContext.h"
#include "tools/host/Instance.h"
#include "tools/host/Module.h"
#include "tools/host/RunLoop.h"

namespace kmhost
{

// The bundle directory the build produces.
std::string BuiltBundlePath();

struct HostOptions
{
  std::string name = "km-host";
  // Offer Linux::IRunLoop from every host context; without it the plug-in runs its own timer.
  bool offerRunLoop = true;
  // Hand a plain host context to IPluginFactory3::setHostContext after loading.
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
  // Null when the host does not offer a run loop.
  RunLoop* Loop() const { return runLoop.get(); }
  // The result of setHostContext at load, or kNotImplemented when not made.
  Steinberg::tresult FactoryContextResult() const { return factoryContextResult; }

  // A new initialised instance with a context of its own; null with a reason in error.
  std::unique_ptr<Instance> CreateInstance(std::string& error, const ReaperPlacement& reaper = {},
                                           const InstanceOptions& options = {});
  // Fires the run loop's timers ticks times on this thread, as the DAW's user-interface thread would
  // every period. Returns the number of timer calls.
  int Idle(int ticks = 1);

private:
  Host() = default;

  std::shared_ptr<Module> module;
  HostOptions options;
  Steinberg::IPtr<RunLoop> runLoop;
  Steinberg::IPtr<HostContext> factoryContext;
  Steinberg::tresult factoryContextResult = Steinberg::kNotImplemented;
};

} // namespace kmhost
