#pragma once
// The module's load counter and handle, shared by the platform's entry points (InitDll/ExitDll on
// Windows, ModuleEntry/ModuleExit on Linux), and where the module lies.

#include <string>

namespace iplug
{

// Counts a load; on the first it records the module handle. Returns true.
bool ModuleLoad(void* moduleHandle);
// Counts an unload; false when there were more unloads than loads.
bool ModuleUnload();
// The handle recorded by the first load, or null.
void* ModuleHandle();

// Windows: the process-attach handler's record of the module, its handle and its folder (the
// module's file name cut after its last backslash, so the folder ends in one).
void RecordModuleLocation(void* handle, std::wstring folder) noexcept;
// Null and empty until recorded.
void* MappedModuleHandle();
const std::wstring& ModuleFolder();

} // namespace iplug
