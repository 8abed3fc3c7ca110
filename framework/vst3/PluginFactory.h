#pragma once
// The module's plug-in factory: a vendor record and a list of classes, each with a create function.
// Reference counted; when the last reference goes, the module's current-factory pointer is cleared
// so that the next GetPluginFactory builds a new one.

#include <atomic>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace Steinberg
{

class CPluginFactory : public IPluginFactory3
{
public:
  using CreateFunc = FUnknown* (*)(void* context);

  explicit CPluginFactory(const PFactoryInfo& info);
  virtual ~CPluginFactory();

  bool registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context = nullptr);

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
  int32 PLUGIN_API countClasses() override;
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override;
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  tresult PLUGIN_API setHostContext(FUnknown* context) override;

  // The host context given through setHostContext, or null.
  FUnknown* getHostContext() const { return mHostContext; }

private:
  struct ClassEntry
  {
    PClassInfo2 info;
    CreateFunc createFunc;
    void* context;
  };

  std::atomic<uint32> mRefCount{1};
  PFactoryInfo mFactoryInfo;
  std::vector<ClassEntry> mClasses;
  FUnknown* mHostContext = nullptr;
};

} // namespace Steinberg

// The module's current factory, null when there is none.
extern Steinberg::IPluginFactory* gPluginFactory;
