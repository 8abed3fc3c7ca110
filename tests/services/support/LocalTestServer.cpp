#include "tests/services/support/LocalTestServer.h"

#include "tests/support/Environment.h"

#include <stdexcept>

namespace morvathine::testing
{

void LocalTestServer::IgnoreProxies()
{
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    testsupport::UnsetEnv(name);
}

void LocalTestServer::ReadPorts(const std::string& line)
{
  const auto ports = json::ParseJson(line);
  if (!ports || !ports->Find("ca")) throw std::runtime_error("unexpected line from the test server: " + line);
  mPorts = *ports;
}

std::string LocalTestServer::Url(const std::string& listener, const std::string& path) const
{
  const json::JsonValue* port = mPorts.Find(listener);
  if (port == nullptr) throw std::invalid_argument("no listener " + listener);
  const std::string scheme = listener == "http" ? "http" : "https";
  return scheme + "://127.0.0.1:" + std::to_string(static_cast<int>(port->numberValue)) + path;
}

} // namespace morvathine::testing
