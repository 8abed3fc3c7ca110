#pragma once
// Reference counting and interface lookup for the objects the host hands to a plug-in. The plug-in may
// keep a reference beyond the call that received it, so each of these objects lives on the heap, is
// held through Steinberg::IPtr and dies with its last reference. Every method the plug-in calls checks
// the calling thread (CallingThread.h); reference counting does not, since the host's own references
// come and go outside its calls into the plug-in.

#include <atomic>

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/smartpointer.h"
#include "tools/host/CallingThread.h"

namespace kmhost
{

template <typename First, typename... Rest>
class HostObject : public First, public Rest...
{
public:
  HostObject() = default;
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID requested, void** obj) override
  {
    CheckCallingThread("queryInterface");
    return AnswerInterface(requested, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return refs.fetch_add(1, std::memory_order_relaxed) + 1; }
  Steinberg::uint32 PLUGIN_API release() override
  {
    // acq_rel: every use of the object by other holders happens before its deletion.
    const Steinberg::uint32 left = refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

protected:
  virtual ~HostObject() = default;

  // queryInterface's answer from the interfaces the object derives from, for an object that answers
  // some more of its own.
  Steinberg::tresult AnswerInterface(const Steinberg::TUID requested, void** obj)
  {
    if (!obj) return Steinberg::kInvalidArgument;
    *obj = nullptr;
    if (Steinberg::FUnknownPrivate::iidEqual(requested, Steinberg::FUnknown::iid.toTUID()))
      *obj = static_cast<Steinberg::FUnknown*>(static_cast<First*>(this));
    else
      (FindInterface<First>(requested, obj) || ... || FindInterface<Rest>(requested, obj));
    if (!*obj) return Steinberg::kNoInterface;
    addRef();
    return Steinberg::kResultOk;
  }

private:
  template <typename Interface>
  bool FindInterface(const Steinberg::TUID requested, void** obj)
  {
    if (!Steinberg::FUnknownPrivate::iidEqual(requested, Interface::iid.toTUID())) return false;
    *obj = static_cast<Interface*>(this);
    return true;
  }

  std::atomic<Steinberg::uint32> refs{1};
  static_assert(std::atomic<Steinberg::uint32>::is_always_lock_free);
};

// The interface I of obj, or null when obj is null or does not answer with success and a pointer.
template <typename I>
Steinberg::IPtr<I> QueryInterface(Steinberg::FUnknown* obj)
{
  if (!obj) return {};
  void* found = nullptr;
  if (obj->queryInterface(I::iid.toTUID(), &found) != Steinberg::kResultOk || !found) return {};
  return Steinberg::owned(static_cast<I*>(found));
}

// Creates a host object held by its only reference.
template <typename T, typename... Args>
Steinberg::IPtr<T> MakeHostObject(Args&&... args)
{
  return Steinberg::owned(new T(std::forward<Args>(args)...));
}

} // namespace kmhost
