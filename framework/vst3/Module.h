#pragma once
// The module's load counter and handle, shared by the platform's entry points (InitDll/ExitDll on
// Windows, ModuleEntry/ModuleExit on Linux).

namespace iplug
{

// Counts a load; on the first it records the module handle. Returns true.
bool ModuleLoad(void* moduleHandle);
// Counts an unload; false when there were more unloads than loads.
bool ModuleUnload();
// The handle recorded by the first load, or null.
void* ModuleHandle();

} // namespace iplug
