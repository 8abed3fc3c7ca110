/*
 * Two per-thread depth counters, raised and lowered by HostCall and ProcessCall, decide whether a
 * host object's method records its call. The records go into one list shared by all threads under
 * a mutex, and TakeCallsFromPluginThreads empties it.
 */
#include "tools/host/CallingThread.h"

#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

namespace kmhost
{
namespace
{

// thread_local, so each thread's depth reflects only the host calls on that thread.
thread_local int depth = 0;
thread_local int processDepth = 0;

std::mutex recordMutex;
std::vector<std::string> recorded;

void Record(std::string_view call, std::string_view where)
{
  std::ostringstream entry;
  entry << call << where << " on thread " << std::this_thread::get_id();
  const std::lock_guard lock(recordMutex);
  recorded.push_back(entry.str());
}

} // namespace

HostCall::HostCall() noexcept
{
  ++depth;
}

HostCall::~HostCall()
{
  --depth;
}

// The HostCall member is already constructed, so depth has been raised too and a process call also
// counts as a host call.
ProcessCall::ProcessCall() noexcept
{
  ++processDepth;
}

ProcessCall::~ProcessCall()
{
  --processDepth;
}

void CheckCallingThread(std::string_view call)
{
  if (depth == 0) Record(call, "");
}

void CheckUserInterfaceCall(std::string_view call)
{
  if (depth == 0)
    Record(call, "");
  else if (processDepth > 0)
    Record(call, " inside process");
}

std::vector<std::string> TakeCallsFromPluginThreads()
{
  const std::lock_guard lock(recordMutex);
  // exchange hands the list back and leaves it empty, so each record is returned once.
  return std::exchange(recorded, {});
}

} // namespace kmhost
