/*
 * Runs the Python test server as a child with pipes on its standard input and output; the
 * constructor blocks until the server writes its port line, and Running's destructor closes the
 * input pipe, sends SIGTERM and reaps the child.
 */
#include "tests/services/support/LocalTestServer.h"

#include <csignal>
#include <poll.h>
#include <stdexcept>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

namespace
{

constexpr int kStartTimeoutMs = 30000;
constexpr const char* kServerLifetimeSeconds = "240";

std::string ReadLine(int fd)
{
  std::string line;
  for (;;)
  {
    pollfd waiting{fd, POLLIN, 0};
    // Each byte waits at most 30 seconds; a timeout or poll error means the server never reported
    // its ports.
    if (::poll(&waiting, 1, kStartTimeoutMs) <= 0) throw std::runtime_error("the test server did not start");
    char c = 0;
    // End of file before a newline means the child exited, for example when execl failed and it
    // called _exit(127).
    if (::read(fd, &c, 1) != 1) throw std::runtime_error("the test server ended before it started");
    if (c == '\n') return line;
    line += c;
  }
}

} // namespace

// The server reads its standard input until it closes, then ends.
struct LocalTestServer::Running
{
  pid_t pid = -1;
  int toServer = -1;

  ~Running()
  {
    ::close(toServer);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
};

LocalTestServer::LocalTestServer()
{
  IgnoreProxies();
  int toServer[2];
  int fromServer[2];
  if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0) throw std::runtime_error("pipe failed");
  const std::string folder = mFolder.Path().string();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // In the child, the pipe ends become stdin and stdout and the unused write end is closed, so the
  // server sees end of input once the parent closes toServer.
  if (pid == 0)
  {
    ::dup2(toServer[0], STDIN_FILENO);
    ::dup2(fromServer[1], STDOUT_FILENO);
    ::close(toServer[1]);
    ::close(fromServer[0]);
    ::execl("/usr/bin/python3", "python3", KM_TEST_SERVER_SCRIPT, "--dir", folder.c_str(), "--lifetime",
            kServerLifetimeSeconds, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(toServer[0]);
  ::close(fromServer[1]);
  // Running is filled before reading, so any throw below still runs its destructor, which reaps
  // the child.
  mRunning = std::make_unique<Running>();
  mRunning->pid = pid;
  mRunning->toServer = toServer[1];
  std::string line;
  try
  {
    line = ReadLine(fromServer[0]);
  }
  catch (...)
  {
    ::close(fromServer[0]);
    ::kill(pid, SIGKILL);
    throw;
  }
  ::close(fromServer[0]);
  ReadPorts(line);
}

LocalTestServer::~LocalTestServer() = default;

kestrovanmixer::services::HttpResult LocalTestServer::GetTrusting(const std::string& listener,
                                                                  const std::string& path,
                                                                  std::int32_t timeoutSeconds) const
{
  kestrovanmixer::services::StopSignal never;
  return kestrovanmixer::services::detail::HttpGetTrusting(Url(listener, path), timeoutSeconds,
                                                           mPorts.Find("ca")->stringValue, never);
}

} // namespace testsupport
