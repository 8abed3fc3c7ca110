/*
 * Spawns a program from the test binary's own folder and reaps it once; the cached status lets
 * HasEnded, Wait and the destructor ask again.
 */
#include "tests/services/support/ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>

extern char** environ;

namespace testsupport
{

struct ChildProcess::Running
{
  pid_t pid = -1;
  std::optional<int> status; // once reaped

  void Reap(int options)
  {
    int raw = 0;
    // Skips when the program never started or was already reaped; with WNOHANG a running child
    // returns 0 and status stays empty.
    if (pid < 0 || status || ::waitpid(pid, &raw, options) != pid) return;
    // Death by a signal counts as -1.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
};

ChildProcess::ChildProcess(std::string_view programName, const std::vector<std::string>& arguments)
    : mRunning(std::make_unique<Running>())
{
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / programName;
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&mRunning->pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    mRunning->pid = -1;
}

ChildProcess::~ChildProcess()
{
  // Blocks until the child ends.
  Wait();
}

bool ChildProcess::Started() const
{
  return mRunning->pid >= 0;
}

bool ChildProcess::HasEnded()
{
  mRunning->Reap(WNOHANG);
  return !Started() || mRunning->status.has_value();
}

int ChildProcess::Wait()
{
  mRunning->Reap(0);
  return mRunning->status.value_or(-1);
}

} // namespace testsupport
