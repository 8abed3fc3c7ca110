/*
 * Holds the parts of the test server shared by both platforms: clearing proxy variables, parsing
 * the server's port line, building loopback URLs and reading request counts from the server.
 */
#include "tests/services/support/LocalTestServer.h"

#include "tests/support/Environment.h"

#include <sstream>
#include <stdexcept>

namespace testsupport
{

void LocalTestServer::IgnoreProxies()
{
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    testsupport::UnsetEnv(name);
}

void LocalTestServer::ReadPorts(const std::string& line)
{
  const auto ports = kestrovanmixer::services::ParseJson(line);
  // The line must be JSON with a "ca" entry, which the Linux GetTrusting reads later; anything
  // else fails construction.
  if (!ports || !ports->Find("ca")) throw std::runtime_error("unexpected line from the test server: " + line);
  mPorts = *ports;
}

std::string LocalTestServer::Url(const std::string& listener, const std::string& path) const
{
  const kestrovanmixer::services::JsonValue* port = mPorts.Find(listener);
  if (port == nullptr) throw std::invalid_argument("no listener " + listener);
  // Only the "http" listener is plain; every other listener name is served over https.
  const std::string scheme = listener == "http" ? "http" : "https";
  return scheme + "://127.0.0.1:" + std::to_string(static_cast<int>(port->numberValue)) + path;
}

LocalTestServer::Requests LocalTestServer::RequestsFor(const std::string& path) const
{
  kestrovanmixer::services::StopSignal never;
  const kestrovanmixer::services::HttpResult result =
      kestrovanmixer::services::HttpGet(Url("http", "/requests" + path), 5, never);
  Requests requests;
  std::istringstream counts(result.body);
  // The body holds two whitespace-separated integers, arrived then open, for example "1 1" while
  // one request is held.
  if (result.status != 200 || !(counts >> requests.arrived >> requests.open))
    throw std::runtime_error("the test server did not count " + path);
  return requests;
}

} // namespace testsupport
