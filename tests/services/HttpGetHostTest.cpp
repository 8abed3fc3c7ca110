#include "services/Http.h"
#include "tests/services/support/LocalTestServer.h"
#include "tests/support/PromptReturn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kestrovanmixer::services;
using kestrovanmixer::services::StopSignal;
using testsupport::LocalTestServer;

namespace
{

class HttpGetTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { server = new LocalTestServer(); }
  static void TearDownTestSuite()
  {
    delete server;
    server = nullptr;
  }

  static HttpResult Get(const std::string& listener, const std::string& path, int timeoutSeconds = 5)
  {
    return server->GetTrusting(listener, path, timeoutSeconds);
  }

  static LocalTestServer* server;
};

LocalTestServer* HttpGetTest::server = nullptr;

} // namespace

TEST_F(HttpGetTest, ReturnsStatusAndBodyAsReceived)
{
  struct Case
  {
    const char* path;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"/exact", 200, std::string(kMaxBodyBytes, 'a')},
      {"/chunked", 200, "{\"a\":[1,2]}"},
      {"/redirect", 301, "moved"}, // not followed
      {"/found", 302, ""},
      {"/missing", 404, "not here"},
      {"/nocontent", 204, ""},
      {"/empty", 200, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path);
    const HttpResult result = Get("https", c.path);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, c.body);
  }
}

TEST_F(HttpGetTest, EveryFailureIsStatusZeroWithEmptyBody)
{
  struct Case
  {
    const char* listener;
    const char* path;
  };
  const Case cases[] = {
      {"https", "/oversize"},         // one byte over the limit, announced
      {"https", "/oversize-chunked"}, // one byte over the limit, not announced
      {"https", "/truncated"},        // the connection closes mid-body
      {"untrusted", "/exact"},        // a certificate from no trusted authority
      {"wronghost", "/exact"},        // a trusted certificate for another host name
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.listener) + c.path);
    const HttpResult result = Get(c.listener, c.path);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
  }
}

#ifndef _WIN32 // on Windows the test trusts its authority through the user's store itself
TEST_F(HttpGetTest, TheSystemStoreDoesNotTrustTheTestAuthority)
{
  StopSignal never;
  EXPECT_EQ(HttpGet(server->Url("https", "/exact"), 5, never).status, 0);
}
#endif

TEST_F(HttpGetTest, SilentOrTricklingServersEndTheCallWithinItsDeadline)
{
  // With a one-second step the whole call ends within two seconds; the bound below is generous
  // against a loaded machine while the trickling answer alone would take 200 seconds.
  for (const char* path : {"/stall-headers", "/stall", "/trickle"})
  {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    const HttpResult result = Get("https", path, 1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
    EXPECT_LT(elapsed, std::chrono::seconds(10));
  }
}

TEST_F(HttpGetTest, AStopEndsTheCallAtOnceWhileTheServerIsSilentOrDrips)
{
  // The server holds either request far beyond the call's whole deadline of 16 seconds.
  for (const char* path : {"/stall-headers", "/drip"})
  {
    SCOPED_TRACE(path);
    StopSignal stop;
    std::chrono::steady_clock::time_point requested;
    std::thread stopper(
        [&]
        {
          // The stop comes while the server holds the request.
          while (server->RequestsFor(path).open == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          requested = std::chrono::steady_clock::now();
          stop.Request();
        });
    const HttpResult result = HttpGet(server->Url("http", path), kDefaultTimeoutSeconds, stop);
    const auto returned = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
    EXPECT_GT(returned, requested);
    EXPECT_LT(returned - requested, testsupport::kPromptReturn);
  }
  // A stop that came first sends nothing.
  const int arrived = server->RequestsFor("/exact").arrived;
  StopSignal stopped;
  stopped.Request();
  EXPECT_EQ(HttpGet(server->Url("http", "/exact"), kDefaultTimeoutSeconds, stopped).status, 0);
  EXPECT_EQ(server->RequestsFor("/exact").arrived, arrived);
}

// Nothing is sent but the request line, our two headers and what the platform's client needs for
// HTTP itself: any further header (a cookie, an encoding, an identifier) fails here.
TEST_F(HttpGetTest, SendsOneHttp11GetWithItsHeadersAndNothingElse)
{
  ASSERT_EQ(Get("https", "/setcookie").status, 200); // a later request must not carry it
  const HttpResult result = Get("https", "/echo");
  ASSERT_EQ(result.status, 200);
  const std::string requestLine = "GET /echo HTTP/1.1\r\n";
  ASSERT_EQ(result.body.rfind(requestLine, 0), 0u) << result.body;
  // The server echoes each header as one "Name: value" line.
  std::vector<std::string> headers;
  std::istringstream lines(result.body.substr(requestLine.size()));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) headers.push_back(line);
  std::sort(headers.begin(), headers.end());
  const std::string url = server->Url("https", "");
  std::vector<std::string> expected = {
      "Accept: application/json",
      "Host: " + url.substr(url.find("://") + 3),
      "User-Agent: Morvathine plug-in",
  };
#ifdef _WIN32
  // WinHTTP asks for the connection to be kept open, as HTTP/1.1 allows it to.
  expected.push_back("Connection: Keep-Alive");
#endif
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(headers, expected) << result.body;
}

TEST_F(HttpGetTest, PlainHttpAndTheDefaultTimeout)
{
  StopSignal never;
  const HttpResult result = DefaultHttpGet(server->Url("http", "/chunked"), never);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, "{\"a\":[1,2]}");
}

TEST_F(HttpGetTest, RefusesAddressesOutsideItsLimitsWithoutTraffic)
{
  const std::string longPath = "/" + std::string(2046, 'p');
  EXPECT_EQ(Get("https", longPath).status, 404); // 2,047 characters still go out
  for (const std::string& url :
       {std::string(), std::string("127.0.0.1/exact"), server->Url("https", longPath + "p"),
        std::string("ftp://127.0.0.1/exact"), std::string("file:///etc/hostname"),
        "https://" + std::string(256, 'h') + "/", std::string("http://127.0.0.1:1/")})
  {
    SCOPED_TRACE(url.substr(0, 40));
    StopSignal never;
    const HttpResult result = HttpGet(url, 5, never);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
  }
}
