#pragma once
// Starts local_test_server.py on 127.0.0.1 with a certificate authority made for this run. The
// server ends when this object closes its standard input, or by itself after a bounded time.

#include "services/Json.h"
#include "tests/services/support/TempFolder.h"

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace morvathine::testing
{

class LocalTestServer
{
public:
  // listener: "https" (trusted through CaFile()), "wronghost", "untrusted" or "http".
  LocalTestServer();
  ~LocalTestServer();
  LocalTestServer(const LocalTestServer&) = delete;
  LocalTestServer& operator=(const LocalTestServer&) = delete;

  std::string Url(const std::string& listener, const std::string& path) const;
  const std::filesystem::path& CaFile() const { return mCaFile; }

private:
  TempFolder mFolder;
  pid_t mPid = -1;
  int mStdin = -1;
  json::JsonValue mPorts; // the server's line: listener ports and the CA file
  std::filesystem::path mCaFile;
};

} // namespace morvathine::testing
