/*
 * Loads a module's binary, runs its platform entry and reads its factory's class records once,
 * then hands out the records and the factory interfaces. Load chains BinaryPath, OpenLibrary,
 * Enter and ReadFactory and returns null at the first failure. The destructor undoes the steps in
 * reverse order.
 */
#include "tools/host/Module.h"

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
  // Only an existing directory counts as a bundle. A missing path comes back unchanged and fails
  // later in OpenLibrary.
  if (!std::filesystem::is_directory(bundle)) return path;
  // "Kestrovan-mixer.vst3/" names its binary after the bundle without the extension.
  const std::filesystem::path name =
      bundle.has_filename() ? bundle.filename() : bundle.parent_path().filename();
#if defined(_WIN32)
  return (bundle / "Contents" / "x86_64-win" / name.stem()).string() + ".vst3";
#else
  // With a trailing slash, /p/Foo.vst3/ has no filename, so the parent's name is taken, giving
  // /p/Foo.vst3/Contents/x86_64-linux/Foo.so.
  return (bundle / "Contents" / "x86_64-linux" / name.stem()).string() + ".so";
#endif
}

std::shared_ptr<Module> Module::Load(const std::string& path, std::string& error)
{
  // Covers the module's entry and every factory call made during the load.
  const HostCall loading;
  const std::string binary = BinaryPath(path);
  void* library = OpenLibrary(binary, error);
  if (!library) return nullptr;
  // From here on the destructor closes the library, and balances the entry once it is made.
  std::shared_ptr<Module> module(new Module(library));
  if (!module->Enter(binary, error) || !module->ReadFactory(error)) return nullptr;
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
  // owned adopts the reference GetPluginFactory returns without adding another, so releasing
  // factory balances it.
  factory = owned(getFactory());
  if (!factory)
  {
    error = "GetPluginFactory returned null";
    return false;
  }
  // Either is null when the factory lacks that interface, and the matching optional records then
  // stay empty.
  factory2 = QueryInterface<IPluginFactory2>(factory);
  factory3 = QueryInterface<IPluginFactory3>(factory);

  PFactoryInfo vendor;
  if (factory->getFactoryInfo(&vendor) == kResultOk) factoryInfo = vendor;
  const int32 count = factory->countClasses();
  for (int32 i = 0; i < count; ++i)
  {
    ClassInfo entry;
    // A class whose record fails is skipped, so an index into classes need not match the factory's
    // own index.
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
  const HostCall unloading;
  // Every factory reference is released before the module's exit runs and its library is closed.
  factory3 = nullptr;
  factory2 = nullptr;
  factory = nullptr;
  // moduleExit is set only once the entry succeeded, so a failed load never calls the exit.
  if (moduleExit) moduleExit();
  CloseLibrary(handle);
}

const ClassInfo* Module::FindClass(const char* category) const
{
  // The comparison is bounded by the field's size, since a category that fills it has no
  // terminator. The first match in load order wins.
  const auto found =
      std::find_if(classes.begin(), classes.end(),
                   [&](const ClassInfo& c)
                   { return std::strncmp(c.info.category, category, sizeof(c.info.category)) == 0; });
  return found == classes.end() ? nullptr : &*found;
}

tresult Module::SetHostContext(FUnknown* context) const
{
  const HostCall call;
  return factory3 ? factory3->setHostContext(context) : kNotImplemented;
}

} // namespace kmhost
