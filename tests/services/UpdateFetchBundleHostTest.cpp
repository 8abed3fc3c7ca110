// The built bundle in the test host, its update check fetching from the local server, which holds
// the request: releasing the instance, or releasing it and unloading the module, must not wait for
// the network.

#include "services/UpdateCheck.h"
#include "tests/services/support/LocalTestServer.h"
#include "tests/support/Environment.h"
#include "tests/support/PromptReturn.h"
#include "tests/support/UserDataFolder.h"
#include "tools/host/Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <tuple>

namespace
{

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The server's path (silent, or a byte every half second) and whether the module is unloaded too.
class ReleaseDuringFetch : public testing::TestWithParam<std::tuple<const char*, bool>>
{
};

TEST_P(ReleaseDuringFetch, ReturnsPromptly)
{
  const auto [path, unload] = GetParam();
  testsupport::LocalTestServer server;
  const testsupport::UserDataFolder userData(testsupport::UserDataFolder::UpdateChecks::On);
  const testsupport::ScopedEnv feed(kestrovanmixer::services::kUpdatesUrlVariable,
                                    server.Url("http", path).c_str());
  std::string error;
  auto host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error);
  ASSERT_TRUE(host) << error;
  auto instance = host->CreateInstance(error);
  ASSERT_TRUE(instance) << error;

  // The instance's worker fetches 4 to 10 seconds after it starts; wait until the server holds the
  // request.
  const auto deadline = Clock::now() + 60s;
  while (server.RequestsFor(path).arrived == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(300ms);
  const auto requests = server.RequestsFor(path);
  ASSERT_EQ(requests.arrived, 1);
  ASSERT_EQ(requests.open, 1);

  const auto start = Clock::now();
  instance.reset();
  if (unload) host.reset();
  EXPECT_LT(Clock::now() - start, testsupport::kPromptReturn);
}

INSTANTIATE_TEST_SUITE_P(SilentOrDripping, ReleaseDuringFetch,
                         testing::Combine(testing::Values("/stall-headers", "/drip"), testing::Bool()),
                         [](const testing::TestParamInfo<ReleaseDuringFetch::ParamType>& param)
                         {
                           const bool silent = std::string(std::get<0>(param.param)) == "/stall-headers";
                           return std::string(silent ? "Silent" : "Dripping") +
                                  (std::get<1>(param.param) ? "ReleaseAndUnload" : "Release");
                         });

} // namespace
