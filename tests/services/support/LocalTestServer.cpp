#include "tests/services/support/LocalTestServer.h"

#include "services/Json.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace morvathine::testing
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
    if (::poll(&waiting, 1, kStartTimeoutMs) <= 0) throw std::runtime_error("the test server did not start");
    char c = 0;
    if (::read(fd, &c, 1) != 1) throw std::runtime_error("the test server ended before it started");
    if (c == '\n') return line;
    line += c;
  }
}

} // namespace

LocalTestServer::LocalTestServer()
{
  // Tests talk to the loopback only: no proxy from the environment may stand in between. Done
  // before any thread of the test starts.
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    ::unsetenv(name);

  int toServer[2];
  int fromServer[2];
  if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0) throw std::runtime_error("pipe failed");
  const std::string folder = mFolder.Path().string();
  mPid = ::fork();
  if (mPid < 0) throw std::runtime_error("fork failed");
  if (mPid == 0)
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
  mStdin = toServer[1];
  std::string line;
  try
  {
    line = ReadLine(fromServer[0]);
  }
  catch (...)
  {
    ::close(fromServer[0]);
    ::close(mStdin);
    ::kill(mPid, SIGKILL);
    ::waitpid(mPid, nullptr, 0);
    throw;
  }
  ::close(fromServer[0]);
  const auto ports = json::ParseJson(line);
  if (!ports || !ports->Find("ca")) throw std::runtime_error("unexpected line from the test server: " + line);
  mPorts = *ports;
  mCaFile = ports->Find("ca")->stringValue;
}

LocalTestServer::~LocalTestServer()
{
  ::close(mStdin); // the server ends when its input closes
  ::kill(mPid, SIGTERM);
  ::waitpid(mPid, nullptr, 0);
}

std::string LocalTestServer::Url(const std::string& listener, const std::string& path) const
{
  const json::JsonValue* port = mPorts.Find(listener);
  if (port == nullptr) throw std::invalid_argument("no listener " + listener);
  const std::string scheme = listener == "http" ? "http" : "https";
  return scheme + "://127.0.0.1:" + std::to_string(static_cast<int>(port->numberValue)) + path;
}

} // namespace morvathine::testing
