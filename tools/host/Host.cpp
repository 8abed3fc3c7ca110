#include "tools/host/Host.h"

#if defined(_WIN32)
#include "tools/host/MessagePump.h"
#endif

using namespace Steinberg;

namespace kmhost
{

std::string BuiltBundlePath()
{
  return KM_BUILT_BUNDLE_DIR;
}

std::unique_ptr<Host> Host::Load(const std::string& bundlePath, std::string& error,
                                 const HostOptions& options)
{
  std::unique_ptr<Host> host(new Host());
  host->options = options;
  host->module = Module::Load(bundlePath, error);
  if (!host->module) return nullptr;
#if defined(__linux__)
  host->runLoop = MakeHostObject<RunLoop>();
#endif
  if (options.setFactoryHostContext)
  {
#if defined(__linux__)
    // A host context as the instances' are, which offers the loop where theirs do and where only it does.
    const RunLoopOffer factoryOffer = options.runLoopOffer == RunLoopOffer::kFactoryContext
                                          ? RunLoopOffer::kHostContext
                                          : options.runLoopOffer;
    host->factoryContext =
        MakeHostObject<HostContext>(options.name, host->runLoop, nullptr, nullptr, factoryOffer);
#else
    host->factoryContext = MakeHostObject<HostContext>(options.name, nullptr, nullptr);
#endif
    host->factoryContextResult = host->module->SetHostContext(host->factoryContext->Unknown());
  }
  return host;
}

Host::~Host()
{
#if defined(__linux__)
  // Timers the plug-in never unregistered hold references into the module: drop them while it is
  // still loaded, unless instances that outlive the host still use both.
  if (module.use_count() == 1) runLoop->Reset();
#endif
}

std::unique_ptr<Instance> Host::CreateInstance(std::string& error, const ReaperPlacement& reaper,
                                               const InstanceOptions& instanceOptions)
{
#if defined(__linux__)
  auto context =
      MakeHostObject<HostContext>(options.name, runLoop, reaper.reaper, reaper.track, options.runLoopOffer);
#else
  auto context = MakeHostObject<HostContext>(options.name, reaper.reaper, reaper.track);
#endif
  return Instance::Create(module, std::move(context), instanceOptions, error);
}

int Host::Idle(int ticks)
{
  int fired = 0;
#if defined(__linux__)
  for (int i = 0; i < ticks; ++i)
    fired += runLoop->RunTimers();
#else
  const HostCall dispatch;
  for (int i = 0; i < ticks; ++i)
    fired += PumpMessagesForOnePeriod(kIdlePeriodMs);
#endif
  return fired;
}

} // namespace kmhost
