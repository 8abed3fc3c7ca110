/*
 * Implements the module's factory: it holds the vendor record and a vector of registered classes,
 * answers the host's class queries in the three info formats, and builds instances by matching the
 * class ID. It also keeps the host context the host hands it. The destructor and
 * CurrentHostContext take the same lock, so an instance that asks for the context sees either a
 * live factory's context or null.
 */
#include "framework/vst3/PluginFactory.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "framework/vst3/Utf16.h"

using namespace Steinberg;

namespace iplug
{

std::atomic<CPluginFactory*> gPluginFactory{nullptr};

namespace
{
// Guards every factory's host context and the current factory's end, so that an instance reading the
// context never meets a factory being destroyed.
std::mutex& HostContextMutex()
{
  static std::mutex mutex;
  return mutex;
}
} // namespace

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  FUnknown* context = nullptr;
  {
    const std::lock_guard<std::mutex> lock(HostContextMutex());
    CPluginFactory* self = this;
    // Clears the module pointer only while it still names this factory; a different factory stored
    // there is left in place.
    gPluginFactory.compare_exchange_strong(self, nullptr);
    // The context is taken out under the lock, so CurrentHostContext cannot pick it up after it is
    // released below.
    context = std::exchange(mHostContext, nullptr);
  }
  // Outside the lock: the host's release may do anything.
  if (context) context->release();
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context)
{
  if (!info || !createFunc) return false;
  try
  {
    // The class info is copied by value. A failed allocation returns false instead of throwing
    // into the caller.
    mClasses.push_back({*info, createFunc, context});
    return true;
  }
  catch (...)
  {
    return false;
  }
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID queried, void** obj)
{
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queried, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(queried, IPluginFactory::iid) ||
      FUnknownPrivate::iidEqual(queried, IPluginFactory2::iid) ||
      FUnknownPrivate::iidEqual(queried, IPluginFactory3::iid))
  {
    // Every accepted ID gets the same IPluginFactory3 pointer, and each successful query adds one
    // reference.
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
  return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 PLUGIN_API CPluginFactory::release()
{
  // acq_rel makes other threads' writes visible before the delete; the increment above needs no
  // ordering.
  const uint32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info) return kInvalidArgument;
  *info = mFactoryInfo;
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
  return static_cast<int32>(mClasses.size());
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
  // Fixed-size fields are copied byte for byte, so names keep whatever padding was registered.
  const PClassInfo2& source = mClasses[static_cast<size_t>(index)].info;
  std::memcpy(info->cid, source.cid, sizeof(TUID));
  info->cardinality = source.cardinality;
  std::memcpy(info->category, source.category, sizeof(info->category));
  std::memcpy(info->name, source.name, sizeof(info->name));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
  *info = mClasses[static_cast<size_t>(index)].info;
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
  const PClassInfo2& source = mClasses[static_cast<size_t>(index)].info;
  *info = PClassInfoW();
  std::memcpy(info->cid, source.cid, sizeof(TUID));
  info->cardinality = source.cardinality;
  std::memcpy(info->category, source.category, sizeof(info->category));
  // Text fields are converted from UTF-8. Each is cut at a whole character and zero-terminated
  // within its field size.
  iplug::Utf8ToUtf16(source.name, info->name, PClassInfo::kNameSize);
  info->classFlags = source.classFlags;
  std::memcpy(info->subCategories, source.subCategories, sizeof(info->subCategories));
  iplug::Utf8ToUtf16(source.vendor, info->vendor, PClassInfo2::kVendorSize);
  iplug::Utf8ToUtf16(source.version, info->version, PClassInfo2::kVersionSize);
  iplug::Utf8ToUtf16(source.sdkVersion, info->sdkVersion, PClassInfo2::kVersionSize);
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString interfaceId, void** obj)
{
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !interfaceId) return kInvalidArgument;
  for (const ClassEntry& entry : mClasses)
  {
    // Class IDs are compared as raw TUID bytes, and the first matching entry wins.
    if (std::memcmp(entry.info.cid, cid, sizeof(TUID)) != 0) continue;
    FUnknown* instance = nullptr;
    try
    {
      instance = entry.createFunc(entry.context);
    }
    catch (...)
    {
      instance = nullptr;
    }
    // A create function that returned null or threw is reported as kOutOfMemory.
    if (!instance) return kOutOfMemory;
    TUID wanted;
    std::memcpy(wanted, interfaceId, sizeof(TUID));
    const tresult result = instance->queryInterface(wanted, obj);
    // The create function's reference is handed over to the interface the host asked for.
    instance->release();
    if (result != kResultOk)
    {
      *obj = nullptr;
      // Any failed query is reported as kNoInterface. The instance has already lost the create
      // function's reference above.
      return kNoInterface;
    }
    return kResultOk;
  }
  // No registered class has this ID.
  return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context)
{
  // The new context gains its reference before the old one is released, so setting the same
  // context twice keeps its count. Host calls run outside the lock.
  if (context) context->addRef();
  FUnknown* previous = nullptr;
  {
    const std::lock_guard<std::mutex> lock(HostContextMutex());
    previous = std::exchange(mHostContext, context);
  }
  if (previous) previous->release();
  return kResultOk;
}

IPtr<FUnknown> CPluginFactory::CurrentHostContext()
{
  const std::lock_guard<std::mutex> lock(HostContextMutex());
  const CPluginFactory* factory = gPluginFactory.load();
  // IPtr adds its own reference, so the caller keeps the context alive after the lock is dropped.
  return IPtr<FUnknown>(factory ? factory->mHostContext : nullptr);
}

} // namespace iplug
