#pragma once
// Starts local_test_server.py on 127.0.0.1 with a certificate authority made for this run. The
// server ends with this object, or by itself after a bounded time.

#include "services/Http.h"
#include "services/Json.h"
#include "tests/services/support/TempFolder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace testsupport
{

class LocalTestServer
{
public:
  // listener: "https" (from the run's authority), "wronghost", "untrusted" or "http".
  LocalTestServer();
  ~LocalTestServer();
  LocalTestServer(const LocalTestServer&) = delete;
  LocalTestServer& operator=(const LocalTestServer&) = delete;

  std::string Url(const std::string& listener, const std::string& path) const;

  // Fetches through the product's client while it trusts the run's authority: on Linux through the
  // authority's file, on Windows through the user's root store, which holds the authority while
  // this server lives. The product's own HttpGet trusts it only on Windows.
  kestrovanmixer::services::HttpResult GetTrusting(const std::string& listener, const std::string& path,
                                                   std::int32_t timeoutSeconds) const;

  // The requests for the path that have reached the server so far, and those it still holds.
  struct Requests
  {
    int arrived = 0;
    int open = 0;
  };
  Requests RequestsFor(const std::string& path) const;

private:
  struct Running; // the server program and what the platform holds for it
  // Tests talk to the loopback only: no proxy from the environment may stand in between. Called
  // before any thread of the test starts.
  static void IgnoreProxies();
  // The server's line: its listeners' ports and the authority's file.
  void ReadPorts(const std::string& line);

  TempFolder mFolder;
  std::unique_ptr<Running> mRunning;
  kestrovanmixer::services::JsonValue mPorts;
};

} // namespace testsupport
