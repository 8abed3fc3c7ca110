// The Windows module's process-attach handler. It runs under the system's loader lock, so it only
// notes where the module lies; everything else waits for InitDll.

#include <windows.h>

#include <string>

#include "framework/vst3/Module.h"

namespace
{

// The module's full file name; empty when the system does not give it.
std::wstring ModuleFileName(HMODULE module)
{
  // Paths may be longer than MAX_PATH; the system cuts the name to the buffer and says so.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2)
  {
    std::wstring name(size, L'\0');
    const DWORD length = GetModuleFileNameW(module, name.data(), size);
    if (length == 0) return {};
    if (length < size)
    {
      name.resize(length);
      return name;
    }
  }
  return {};
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  try
  {
    std::wstring folder = ModuleFileName(instance);
    const size_t backslash = folder.rfind(L'\\');
    folder.resize(backslash == std::wstring::npos ? 0 : backslash + 1);
    iplug::RecordModuleLocation(instance, std::move(folder));
  }
  catch (...)
  {
    iplug::RecordModuleLocation(instance, {});
  }
  return TRUE;
}
