/*
 * Starts a program beside the test binary with CreateProcessW and keeps only its process handle,
 * which HasEnded polls, Wait blocks on for the exit code, and the destructor closes after waiting.
 */
#include "tests/services/support/ChildProcess.h"

#include <windows.h>

#include <filesystem>

namespace testsupport
{

struct ChildProcess::Running
{
  HANDLE process = nullptr;
};

ChildProcess::ChildProcess(std::string_view programName, const std::vector<std::string>& arguments)
    : mRunning(std::make_unique<Running>())
{
  wchar_t self[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  // A length equal to MAX_PATH means the path was cut short; returning leaves the handle null, so
  // Started reports false and Wait returns -1.
  if (length == 0 || length == MAX_PATH) return;
  std::filesystem::path program = std::filesystem::path(self).parent_path() / programName;
  program += ".exe";
  // Each word quoted whole; the ASCII arguments hold no quotation marks and end in no backslash.
  std::wstring command = L"\"" + program.wstring() + L"\"";
  for (const std::string& argument : arguments)
    command += L" \"" + std::wstring(argument.begin(), argument.end()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line buffer, so it gets the writable data() of a
  // local string.
  if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
    return;
  ::CloseHandle(process.hThread);
  mRunning->process = process.hProcess;
}

ChildProcess::~ChildProcess()
{
  Wait();
  if (mRunning->process) ::CloseHandle(mRunning->process);
}

bool ChildProcess::Started() const
{
  return mRunning->process != nullptr;
}

bool ChildProcess::HasEnded()
{
  // A zero timeout only polls; a null handle counts as ended.
  return !Started() || ::WaitForSingleObject(mRunning->process, 0) == WAIT_OBJECT_0;
}

int ChildProcess::Wait()
{
  DWORD status = 0;
  if (!Started() || ::WaitForSingleObject(mRunning->process, INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(mRunning->process, &status))
    return -1;
  return static_cast<int>(status);
}

} // namespace testsupport
