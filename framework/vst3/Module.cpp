#include "framework/vst3/Module.h"

#include <atomic>

namespace iplug
{
namespace
{
std::atomic<int> gLoadCount{0};
std::atomic<void*> gModuleHandle{nullptr};
} // namespace

bool ModuleLoad(void* moduleHandle)
{
  if (gLoadCount.fetch_add(1) == 0 && moduleHandle) gModuleHandle.store(moduleHandle);
  return true;
}

bool ModuleUnload()
{
  return gLoadCount.fetch_sub(1) - 1 >= 0;
}

void* ModuleHandle()
{
  return gModuleHandle.load();
}

} // namespace iplug
