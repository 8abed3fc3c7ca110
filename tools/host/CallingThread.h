#pragma once
// The thread of every call the plug-in makes into the host. A DAW serves those calls on its own
// threads only (its user-interface thread, its audio threads), and some abort when a plug-in calls
// from a thread it started itself. The host raises a per-thread depth around every call it makes into
// the plug-in (run loop dispatch and window message pumping included): a host object called while
// its thread's depth is zero was called from a thread of the plug-in's own, and the call is recorded.
// A test that calls a host object itself holds a HostCall for it. Left unchecked: the parameter
// changes, which the plug-in may use only inside the process call that hands them over and the host
// reads outside its calls, and reference counting (HostObject.h).
// Some calls VST3 allows on the host's user-interface thread alone: the component handler's. The host
// marks its process calls too, and such a call made inside one (on the audio thread) is recorded as
// well.

#include <string>
#include <string_view>
#include <vector>

namespace kmhost
{

// While one lives, the constructing thread is in a call of the host's into the plug-in. Nests.
class HostCall
{
public:
  HostCall() noexcept;
  ~HostCall();
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;
};

// While one lives, the constructing thread is in a process call of the host's: a host call on the
// audio thread. Nests.
class ProcessCall
{
public:
  ProcessCall() noexcept;
  ~ProcessCall();
  ProcessCall(const ProcessCall&) = delete;
  ProcessCall& operator=(const ProcessCall&) = delete;

private:
  HostCall call;
};

// First thing in every host object's method that the plug-in calls. Any thread; inside a host call
// it neither locks nor allocates.
void CheckCallingThread(std::string_view call);
// The same for the methods the plug-in may call on the user-interface thread alone: a call inside a
// process call is recorded too.
void CheckUserInterfaceCall(std::string_view call);

// The calls recorded since the last time, in order: "call on thread id" for one from a thread of the
// plug-in's own, "call inside process on thread id" for a user-interface call made in a process call.
// Any thread.
std::vector<std::string> TakeCallsFromPluginThreads();

} // namespace kmhost
