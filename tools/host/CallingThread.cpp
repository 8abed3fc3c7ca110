#include "tools/host/CallingThread.h"

#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

namespace kmhost
{
namespace
{

thread_local int depth = 0;

std::mutex recordMutex;
std::vector<std::string> recorded;

} // namespace

HostCall::HostCall() noexcept
{
  ++depth;
}

HostCall::~HostCall()
{
  --depth;
}

void CheckCallingThread(std::string_view call)
{
  if (depth > 0) return;
  std::ostringstream entry;
  entry << call << " on thread " << std::this_thread::get_id();
  const std::lock_guard lock(recordMutex);
  recorded.push_back(entry.str());
}

std::vector<std::string> TakeCallsFromPluginThreads()
{
  const std::lock_guard lock(recordMutex);
  return std::exchange(recorded, {});
}

} // namespace kmhost
