#pragma once
// The host context handed to IPluginFactory3::setHostContext and IComponent::initialize. One per
// instance, because REAPER answers getReaperParent for the instance that asks. It always answers
// IHostApplication; IReaperHostApplication only when it plays REAPER; on Linux Linux::IRunLoop when
// the host offers its run loop here (Windows has no such interface: timers go through the message
// queue).

#include <atomic>
#include <memory>
#include <string>

#include "framework/vst3/IReaperHostApplication.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "tools/host/CallLog.h"
#include "tools/host/FakeReaper.h"
#include "tools/host/HostObject.h"
#if defined(__linux__)
#include "tools/host/RunLoop.h"
#endif

namespace kmhost
{

class HostContext : public HostObject<Steinberg::Vst::IHostApplication, IReaperHostApplication>
{
public:
  // reaper may be null; track is the instance's REAPER track, possibly null.
  HostContext(std::string name, std::shared_ptr<FakeReaper> reaper, ReaperTrack* track);
#if defined(__linux__)
  // runLoop, the host's, may be null; the context answers it when offered here.
  HostContext(std::string name, Steinberg::IPtr<RunLoop> runLoop, std::shared_ptr<FakeReaper> reaper,
              ReaperTrack* track, RunLoopOffer offer = RunLoopOffer::kHostContext);
#endif

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID requested, void** obj) override;

  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  // Creates the host's IMessage and IAttributeList.
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID requested,
                                               void** obj) override;

  // Counted in Calls() as "getReaperApi" with the function name as key.
  void* PLUGIN_API getReaperApi(Steinberg::CStringA funcname) override;
  // Counted as "getReaperParent" with w in decimal as key; w = 1 answers the track.
  void* PLUGIN_API getReaperParent(Steinberg::uint32 w) override;
  void* PLUGIN_API reaperExtended(Steinberg::uint32 call, void* parm1, void* parm2, void* parm3) override;

  // The context as the FUnknown handed to initialize and setHostContext.
  Steinberg::FUnknown* Unknown()
  {
    return static_cast<Steinberg::Vst::IHostApplication*>(this);
  }
  bool PlaysReaper() const
  {
    return reaper != nullptr;
  }
  // Moves the instance to another track, or to none; any thread.
  void SetTrack(ReaperTrack* newTrack)
  {
    track.store(newTrack, std::memory_order_release);
  }
  ReaperTrack* Track() const
  {
    return track.load(std::memory_order_acquire);
  }
#if defined(__linux__)
  // The host's run loop, wherever it is offered.
  RunLoop* Loop() const
  {
    return runLoop.get();
  }
  // The host's run loop when offered there, else null.
  Steinberg::IPtr<RunLoop> LoopOfferedBy(RunLoopOffer where) const
  {
    return where == offer ? runLoop : Steinberg::IPtr<RunLoop>();
  }
#endif
  const CallLog& Calls() const
  {
    return log;
  }

private:
  std::string name;
#if defined(__linux__)
  Steinberg::IPtr<RunLoop> runLoop;
  RunLoopOffer offer = RunLoopOffer::kHostContext;
#endif
  std::shared_ptr<FakeReaper> reaper;
  std::atomic<ReaperTrack*> track;
  CallLog log;
};

} // namespace kmhost
