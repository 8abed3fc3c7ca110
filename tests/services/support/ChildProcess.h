#pragma once
// A program of the test build started beside the running test program, with arguments and without a
// shell, so that a test can run work in processes of their own as hosts do. Arguments are ASCII.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport
{

class ChildProcess
{
public:
  // Starts the program named (without ".exe") from the running test program's folder.
  ChildProcess(std::string_view programName, const std::vector<std::string>& arguments);
  // Waits for the program's end.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const;
  // Whether the program has ended (or never started), without waiting.
  bool HasEnded();
  // Waits for the end: the program's exit status, or -1 when it did not start or end normally.
  int Wait();

private:
  struct Running;
  std::unique_ptr<Running> mRunning;
};

} // namespace testsupport
