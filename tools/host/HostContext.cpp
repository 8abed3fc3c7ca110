/*
 * Gives each plug-in instance its host context's interface answers and its REAPER calls.
 * queryInterface refuses IReaperHostApplication when the context has no FakeReaper. On Linux it
 * answers Linux::IRunLoop only when the loop is offered at the host context. Anything else goes to
 * the lookup HostObject makes from the base interfaces. createInstance builds the host's own
 * IMessage and IAttributeList objects. Each REAPER entry point is recorded in the context's
 * CallLog before it answers.
 */
#include "tools/host/HostContext.h"

#include <cstring>

#include "pluginterfaces/vst/ivstmessage.h"
#include "tools/host/AttributeList.h"
#include "tools/host/Utf16.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace kmhost
{
namespace
{

// An IMessage whose attribute list is made with it. The id is held as a copy, so the pointer
// getMessageID returns stays valid until the next setMessageID.
class Message : public HostObject<IMessage>
{
public:
  FIDString PLUGIN_API getMessageID() override
  {
    CheckCallingThread("Message::getMessageID");
    return id.c_str();
  }
  void PLUGIN_API setMessageID(FIDString newId) override
  {
    CheckCallingThread("Message::setMessageID");
    // A null id is stored as empty, so getMessageID never returns null.
    id = newId ? newId : "";
  }
  IAttributeList* PLUGIN_API getAttributes() override
  {
    CheckCallingThread("Message::getAttributes");
    // No reference is added, so the pointer is only good while the message itself is alive.
    return attributes.get();
  }

private:
  std::string id;
  IPtr<AttributeList> attributes = MakeHostObject<AttributeList>();
};

bool SameId(const TUID a, const FUID& b)
{
  return FUnknownPrivate::iidEqual(a, b.toTUID());
}

} // namespace

HostContext::HostContext(std::string hostName, std::shared_ptr<FakeReaper> fake, ReaperTrack* instanceTrack)
    : name(std::move(hostName)), reaper(std::move(fake)), track(instanceTrack)
{
}

#if defined(__linux__)
HostContext::HostContext(std::string hostName, IPtr<RunLoop> loop, std::shared_ptr<FakeReaper> fake,
                         ReaperTrack* instanceTrack, RunLoopOffer where)
    : HostContext(std::move(hostName), std::move(fake), instanceTrack)
{
  runLoop = std::move(loop);
  offer = where;
}
#endif

tresult PLUGIN_API HostContext::queryInterface(const TUID requested, void** obj)
{
  CheckCallingThread("HostContext::queryInterface");
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  // Checked before AnswerInterface, because the class derives from IReaperHostApplication and the
  // base lookup would answer it on every context.
  if (SameId(requested, IReaperHostApplication::iid) && !reaper) return kNoInterface;
#if defined(__linux__)
  if (SameId(requested, Linux::IRunLoop::iid))
  {
    IPtr<RunLoop> offered = LoopOfferedBy(RunLoopOffer::kHostContext);
    if (!offered) return kNoInterface;
    *obj = static_cast<Linux::IRunLoop*>(offered.take());
    return kResultOk;
  }
#endif
  return AnswerInterface(requested, obj);
}

tresult PLUGIN_API HostContext::getName(String128 out)
{
  CheckCallingThread("HostContext::getName");
  if (!out) return kInvalidArgument;
  CopyUtf16(ToUtf16(name), out, 128);
  return kResultOk;
}

tresult PLUGIN_API HostContext::createInstance(TUID cid, TUID requested, void** obj)
{
  CheckCallingThread("HostContext::createInstance");
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  IPtr<FUnknown> made;
  // The new object's queryInterface adds the caller's reference, and made drops the creation
  // reference on return. When requested is not supported, the object dies and the caller gets its
  // error.
  if (SameId(cid, IMessage::iid))
    made = IPtr<FUnknown>(static_cast<IMessage*>(MakeHostObject<Message>().get()));
  else if (SameId(cid, IAttributeList::iid))
    made = IPtr<FUnknown>(static_cast<IAttributeList*>(MakeHostObject<AttributeList>().get()));
  if (!made) return kResultFalse;
  return made->queryInterface(requested, obj);
}

void* PLUGIN_API HostContext::getReaperApi(CStringA funcname)
{
  CheckCallingThread("HostContext::getReaperApi");
  // Recorded before the checks, so lookups that answer null are counted too; a null name is logged
  // with an empty key.
  log.Record("getReaperApi", funcname ? funcname : "");
  if (!reaper || !funcname) return nullptr;
  return reaper->Function(funcname);
}

void* PLUGIN_API HostContext::getReaperParent(uint32 w)
{
  CheckCallingThread("HostContext::getReaperParent");
  log.Record("getReaperParent", std::to_string(w));
  // Any w other than 1, or no FakeReaper, gives null; the track itself may also be null.
  return reaper && w == 1 ? Track() : nullptr;
}

void* PLUGIN_API HostContext::reaperExtended(uint32 call, void*, void*, void*)
{
  CheckCallingThread("HostContext::reaperExtended");
  log.Record("reaperExtended", std::to_string(call));
  // Only logged; every call answers null.
  return nullptr;
}

} // namespace kmhost
