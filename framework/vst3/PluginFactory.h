#pragma once
// The module's plug-in factory: a vendor record and a list of classes, each with a create function.
// Reference counted; when the last reference goes, the module's current-factory pointer is cleared
// so that the next GetPluginFactory builds a new one.

#include <atomic>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"

namespace iplug
{

class CPluginFactory : public Steinberg::IPluginFactory3
{
public:
  using CreateFunc = Steinberg::FUnknown* (*)(void* context);

  explicit CPluginFactory(const Steinberg::PFactoryInfo& info);
  virtual ~CPluginFactory();

  bool registerClass(const Steinberg::PClassInfo2* info, CreateFunc createFunc, void* context = nullptr);

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
  Steinberg::int32 PLUGIN_API countClasses() override;
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                               void** obj) override;
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index,
                                                    Steinberg::PClassInfoW* info) override;
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

  // The host context the host gave the module's current factory, held for the caller; null when there
  // is no factory or the host gave it none. Any thread: the host may release the factory, or give it
  // another context, while an instance asks.
  static Steinberg::IPtr<Steinberg::FUnknown> CurrentHostContext();

private:
  struct ClassEntry
  {
    Steinberg::PClassInfo2 info;
    CreateFunc createFunc;
    void* context;
  };

  std::atomic<Steinberg::uint32> mRefCount{1};
  Steinberg::PFactoryInfo mFactoryInfo;
  std::vector<ClassEntry> mClasses;
  // Under the lock that CurrentHostContext takes.
  Steinberg::FUnknown* mHostContext = nullptr;
};

// The module's current factory, null when there is none.
extern std::atomic<CPluginFactory*> gPluginFactory;

} // namespace iplug
