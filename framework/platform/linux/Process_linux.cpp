// Starting other programs without a shell: the user's browser for an address.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <mutex>

#include "framework/platform/NativeWindow.h"

extern char** environ;

namespace iplug
{
namespace platform
{

namespace
{
// Children not yet reaped. They are collected without waiting at the next start, so a finished
// opener lingers as a zombie at most until then, and no thread of ours outlives the module.
std::mutex gChildrenMutex;
std::vector<pid_t> gChildren;

void ReapFinished()
{
  gChildren.erase(std::remove_if(gChildren.begin(), gChildren.end(),
                                 [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                  gChildren.end());
}
} // namespace

bool SpawnDetached(const std::vector<std::string>& argv)
{
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::lock_guard<std::mutex> lock(gChildrenMutex);
  ReapFinished();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  gChildren.push_back(pid);
  return true;
}

bool OpenURLInBrowser(const char* url)
{
  return url && *url && SpawnDetached({"xdg-open", url});
}

} // namespace platform
} // namespace iplug
