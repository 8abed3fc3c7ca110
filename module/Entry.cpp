#include "module/Entry.h"

#include <mutex>

#include "editor/Editor.h"
#include "framework/iplug/Config.h"
#include "framework/vst3/Module.h"
#include "framework/vst3/PluginFactory.h"
#include "plugin/KestrovanMixer.h"
#include "plugin/Version.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

using namespace Steinberg;

// Windows exports the module's functions by the names in Exports.def; Linux by visibility, which the
// version script in Exports.map then limits.
#if defined(_WIN32)
#define KM_EXPORT extern "C"
#else
#define KM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace
{

const PFactoryInfo& FactoryInfo()
{
  static const PFactoryInfo info("Morvathine", "https://www.morvathine.com/kestrovan-mixer", "",
                                 PFactoryInfo::kUnicode);
  return info;
}

// Filled once per process; a factory built again after the host released the first reuses it.
const PClassInfo2& ClassInfo()
{
  // INLINE_UID lays the words out in the platform's byte order: COM order on Windows, the four words
  // big-endian elsewhere.
  static const TUID cid = INLINE_UID(0xF2AEE70D, 0x00DE4F4E, iplug::FourCC("Mrvt"), iplug::FourCC("MrKs"));
  static const PClassInfo2 info(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Kestrovan-mixer",
                                Vst::kSimpleModeSupported, "Fx|Dynamics", "",
                                kestrovanmixer::plugin::kVersion, "VST 3.8.1");
  return info;
}

// Builds one instance and gives it its editor, under a process-wide lock. Nothing may throw into the
// host: a failed construction gives no object.
FUnknown* createInstance(void*)
{
  static std::mutex creationLock;
  std::lock_guard<std::mutex> lock(creationLock);
  try
  {
    auto* plug = new kestrovanmixer::plugin::KestrovanMixer(iplug::InstanceInfo{});
    try
    {
      kestrovanmixer::editor::AttachEditor(*plug);
    }
    catch (...)
    {
      plug->release();
      return nullptr;
    }
    return static_cast<Vst::IAudioProcessor*>(plug);
  }
  catch (...)
  {
    return nullptr;
  }
}

} // namespace

bool InitDll()
{
  return iplug::ModuleLoad(iplug::MappedModuleHandle());
}

bool ExitDll()
{
  return iplug::ModuleUnload();
}

KM_EXPORT IPluginFactory* PLUGIN_API GetPluginFactory()
{
  if (iplug::CPluginFactory* current = iplug::gPluginFactory.load())
  {
    current->addRef();
    return current;
  }
  auto* factory = new (std::nothrow) iplug::CPluginFactory(FactoryInfo());
  if (!factory) return nullptr;
  iplug::gPluginFactory.store(factory);
  factory->registerClass(&ClassInfo(), createInstance);
  return factory;
}

#if defined(__linux__)
KM_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
  return iplug::ModuleLoad(sharedLibraryHandle);
}

KM_EXPORT bool ModuleExit()
{
  return iplug::ModuleUnload();
}
#endif
