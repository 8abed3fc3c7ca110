#pragma once
// A VST3 module loaded as a DAW loads it: on Linux dlopen, ModuleEntry(handle), GetPluginFactory, and
// on the way out the factory released, ModuleExit() and dlclose; on Windows LoadLibraryW, InitDll(),
// GetPluginFactory, then ExitDll() and FreeLibrary. The factory's records are read once at load.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace kmhost
{

struct ClassInfo
{
  Steinberg::PClassInfo info;
  std::optional<Steinberg::PClassInfo2> info2; // when the factory has IPluginFactory2 and answers
  std::optional<Steinberg::PClassInfoW> infoW; // when the factory has IPluginFactory3 and answers

  std::array<uint8_t, 16> Cid() const;
};

class Module
{
public:
  // path (UTF-8): a bundle directory NAME.vst3 (its Contents/x86_64-linux/NAME.so, on Windows its
  // Contents/x86_64-win/NAME.vst3) or the module file itself. Null with a reason in error when the
  // module does not load or has no factory.
  static std::shared_ptr<Module> Load(const std::string& path, std::string& error);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // The module file inside a bundle directory; any other path as it is.
  static std::string BinaryPath(const std::string& path);

  Steinberg::IPluginFactory* Factory() const { return factory.get(); }
  Steinberg::IPluginFactory2* Factory2() const { return factory2.get(); }
  Steinberg::IPluginFactory3* Factory3() const { return factory3.get(); }
  // The vendor record as the factory answered it, when it answered with success.
  const std::optional<Steinberg::PFactoryInfo>& FactoryInfo() const { return factoryInfo; }
  const std::vector<ClassInfo>& Classes() const { return classes; }
  // The first class of the category, or null.
  const ClassInfo* FindClass(const char* category = "Audio Module Class") const;
  // kNotImplemented when the factory has no IPluginFactory3.
  Steinberg::tresult SetHostContext(Steinberg::FUnknown* context) const;
  // An exported symbol of the module, or null.
  void* Symbol(const char* name) const;
  // The system's handle of the loaded module (dlopen's on Linux, the module's HMODULE on Windows).
  void* Handle() const { return handle; }

private:
  explicit Module(void* libraryHandle) : handle(libraryHandle) {}
  bool ReadFactory(std::string& error);

  // The system's part, one twin per platform (Module_linux.cpp, Module_win.cpp).
  static void* OpenLibrary(const std::string& binary, std::string& error);
  static void CloseLibrary(void* library);
  // Calls the platform's module entry and keeps its exit in moduleExit; false with a reason when the
  // module lacks them or the entry fails.
  bool Enter(const std::string& binary, std::string& error);

  using ExitProc = bool (*)();
  void* handle = nullptr;
  ExitProc moduleExit = nullptr;
  Steinberg::IPtr<Steinberg::IPluginFactory> factory;
  Steinberg::IPtr<Steinberg::IPluginFactory2> factory2;
  Steinberg::IPtr<Steinberg::IPluginFactory3> factory3;
  std::optional<Steinberg::PFactoryInfo> factoryInfo;
  std::vector<ClassInfo> classes;
};

} // namespace kmhost
