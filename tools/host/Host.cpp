#include "tools/host/Host.h"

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
  if (options.offerRunLoop) host->runLoop = MakeHostObject<RunLoop>();
  if (options.setFactoryHostContext)
  {
    host->factoryContext = MakeHostObject<HostContext>(options.name, host->runLoop, nullptr, nullptr);
    host->factoryContextResult = host->module->SetHostContext(host->factoryContext->Unknown());
  }
  return host;
}

Host::~Host()
{
  // Timers the plug-in never unregistered hold references into the module: drop them while it is
  // still loaded, unless instances that outlive the host still use both.
  if (runLoop && module.use_count() == 1) runLoop->Reset();
}

std::unique_ptr<Instance> Host::CreateInstance(std::string& error, const ReaperPlacement& reaper,
                                               const InstanceOptions& instanceOptions)
{
  auto context = MakeHostObject<HostContext>(options.name, runLoop, reaper.reaper, reaper.track);
  return Instance::Create(module, std::move(context), instanceOptions, error);
}

int Host::Idle(int ticks)
{
  int fired = 0;
  for (int i = 0; runLoop && i < ticks; ++i)
    fired += runLoop->RunTimers();
  return fired;
}

} // namespace kmhost
