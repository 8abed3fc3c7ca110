#pragma once
// The thread of every call the plug-in makes into the host. A DAW serves those calls on its own
// threads only (its user-interface thread, its audio threads), and some abort when a plug-in calls
// from a thread it started itself. The host raises a per-thread depth around every call it makes into
// the plug-in (run loop dispatch and window message pumping included): a host object called while
// its thread's depth is zero was called from a thread of the plug-in's own, and the call is recorded.
// A test that calls a host object itself holds a HostCall for it. Left unchecked: the parameter
// changes, which the plug-in may use only inside the process call that hands them over and the host
// reads outside its calls, and reference counting (HostObject.h).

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

// First thing in every host object's method that the plug-in calls. Any thread; inside a host call
// it neither locks nor allocates.
void CheckCallingThread(std::string_view call);

// The calls recorded since the last time, as "call on thread id", in order. Any thread.
std::vector<std::string> TakeCallsFromPluginThreads();

} // namespace kmhost
