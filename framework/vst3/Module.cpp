#include "framework/vst3/Module.h"

#include <atomic>

namespace iplug
{
namespace
{
std::atomic<int> gLoadCount{0};
std::atomic<void*> gModuleHandle{nullptr};
// Written once by the process-attach handler, before any other code of the module runs.
void* gMappedHandle = nullptr;
std::wstring gModuleFolder;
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

void RecordModuleLocation(void* handle, std::wstring folder) noexcept
{
  gMappedHandle = handle;
  gModuleFolder = std::move(folder);
}

void* MappedModuleHandle()
{
  return gMappedHandle;
}

const std::wstring& ModuleFolder()
{
  return gModuleFolder;
}

} // namespace iplug
