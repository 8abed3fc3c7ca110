// Loading a module on Linux: dlopen, and ModuleEntry(handle) / ModuleExit().

#include <dlfcn.h>

#include "tools/host/Module.h"

namespace kmhost
{

void* Module::OpenLibrary(const std::string& binary, std::string& error)
{
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here. RTLD_LOCAL keeps the
  // module's symbols out of the resolution of libraries loaded later.
  void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library)
  {
    const char* reason = dlerror();
    error = "cannot load " + binary + ": " + (reason ? reason : "unknown reason");
  }
  return library;
}

void Module::CloseLibrary(void* library)
{
  dlclose(library);
}

void* Module::Symbol(const char* name) const
{
  return dlsym(handle, name);
}

bool Module::Enter(const std::string& binary, std::string& error)
{
  using EntryProc = bool (*)(void*);
  const auto entry = reinterpret_cast<EntryProc>(Symbol("ModuleEntry"));
  const auto exit = reinterpret_cast<ExitProc>(Symbol("ModuleExit"));
  // Both exports are required before the entry runs. moduleExit is kept only after ModuleEntry
  // succeeds, so the destructor calls ModuleExit only for an entered module.
  if (!entry || !exit)
  {
    error = binary + " does not export ModuleEntry and ModuleExit";
    return false;
  }
  if (!entry(handle))
  {
    error = "ModuleEntry of " + binary + " failed";
    return false;
  }
  moduleExit = exit;
  return true;
}

} // namespace kmhost
