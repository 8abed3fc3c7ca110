#include "tools/host/Module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "tools/host/HostObject.h"

using namespace Steinberg;

namespace kmhost
{

std::array<uint8_t, 16> ClassInfo::Cid() const
{
  std::array<uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), info.cid, bytes.size());
  return bytes;
}

std::string Module::BinaryPath(const std::string& path)
{
  const std::filesystem::path bundle(path);
  if (!std::filesystem::is_directory(bundle)) return path;
  // "Kestrovan-mixer.vst3/" names its binary after the bundle without the extension.
  const std::filesystem::path name =
      bundle.has_filename() ? bundle.filename() : bundle.parent_path().filename();
  return (bundle / "Contents" / "x86_64-linux" / name.stem()).string() + ".so";
}

std::shared_ptr<Module> Module::Load(const std::string& path, std::string& error)
{
  const std::string binary = BinaryPath(path);
  void* handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
  {
    const char* reason = dlerror();
    error = "cannot load " + binary + ": " + (reason ? reason : "unknown reason");
    return nullptr;
  }
  using EntryProc = bool (*)(void*);
  const auto entry = reinterpret_cast<EntryProc>(dlsym(handle, "ModuleEntry"));
  const auto exit = reinterpret_cast<ExitProc>(dlsym(handle, "ModuleExit"));
  if (!entry || !exit)
  {
    error = binary + " does not export ModuleEntry and ModuleExit";
    dlclose(handle);
    return nullptr;
  }
  if (!entry(handle))
  {
    error = "ModuleEntry of " + binary + " failed";
    dlclose(handle);
    return nullptr;
  }
  std::shared_ptr<Module> module(new Module(handle));
  module->moduleExit = exit; // from here on the destructor balances ModuleEntry
  if (!module->ReadFactory(error)) return nullptr;
  return module;
}

bool Module::ReadFactory(std::string& error)
{
  using FactoryProc = IPluginFactory* (*)();
  const auto getFactory = reinterpret_cast<FactoryProc>(Symbol("GetPluginFactory"));
  if (!getFactory)
  {
    error = "the module does not export GetPluginFactory";
    return false;
  }
  factory = owned(getFactory());
  if (!factory)
  {
    error = "GetPluginFactory returned null";
    return false;
  }
  factory2 = QueryInterface<IPluginFactory2>(factory);
  factory3 = QueryInterface<IPluginFactory3>(factory);

  PFactoryInfo vendor;
  if (factory->getFactoryInfo(&vendor) == kResultOk) factoryInfo = vendor;
  const int32 count = factory->countClasses();
  for (int32 i = 0; i < count; ++i)
  {
    ClassInfo entry;
    if (factory->getClassInfo(i, &entry.info) != kResultOk) continue;
    PClassInfo2 info2;
    if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk) entry.info2 = info2;
    PClassInfoW infoW;
    if (factory3 && factory3->getClassInfoUnicode(i, &infoW) == kResultOk) entry.infoW = infoW;
    classes.push_back(entry);
  }
  return true;
}

Module::~Module()
{
  factory3 = nullptr;
  factory2 = nullptr;
  factory = nullptr;
  if (moduleExit) moduleExit();
  dlclose(handle);
}

const ClassInfo* Module::FindClass(const char* category) const
{
  const auto found =
      std::find_if(classes.begin(), classes.end(),
                   [&](const ClassInfo& c)
                   { return std::strncmp(c.info.category, category, sizeof(c.info.category)) == 0; });
  return found == classes.end() ? nullptr : &*found;
}

tresult Module::SetHostContext(FUnknown* context) const
{
  return factory3 ? factory3->setHostContext(context) : kNotImplemented;
}

void* Module::Symbol(const char* name) const
{
  return dlsym(handle, name);
}

} // namespace kmhost
