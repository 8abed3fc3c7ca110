#include "services/Json.h"
#include "services/ServiceWorker.h"
#include "services/UpdateCheck.h"
#include "tests/services/support/LocalTestServer.h"
#include "tests/services/support/TempFolder.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kestrovanmixer::services;
using namespace std::chrono_literals;
using testsupport::LocalTestServer;
using testsupport::ReadBytes;
using testsupport::TempFolder;

// The product's path end to end: the real checker, worker and HTTP client, the feed address taken
// from the environment, the local server over plain http, and the user's data folder in a
// temporary folder.
TEST(UpdateEndToEnd, TheWorkerFetchesTheFeedStoresItAndPublishesTheOffer)
{
  LocalTestServer server;
  TempFolder userData;
  const std::int64_t before = DefaultClock();

  UpdateCheckConfig config;
  config.productSlug = "kestrovan-mixer";
  config.currentVersion = "1.0.0";
  config.dataFolder = MakerDataFolder(userData.Path());
  config.feedUrl = std::string(kMakerSiteBase) + "/updates.json";
  std::shared_ptr<UpdateCheck> check;
  {
    const testsupport::ScopedEnv feed(kUpdatesUrlVariable, server.Url("http", "/updates.json").c_str());
    check = std::make_shared<UpdateCheck>(std::move(config));
  }
  EXPECT_EQ(check->Latest(), std::nullopt);

  ServiceWorkerConfig workerConfig;
  workerConfig.startDelayMs = 0;
  workerConfig.randomDelayMaxMs = 0;
  workerConfig.periodicHook = UpdateCheckHook{check};
  auto worker = std::make_unique<ServiceWorker>(std::move(workerConfig));

  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!check->Latest() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(check->Latest(),
            (UpdateOffer{"1.2.0", std::string(kMakerSiteBase) + "/downloads/kestrovan-mixer"}));
  EXPECT_TRUE(check->IsEnabled());

  const auto stored = ParseJson(ReadBytes(userData.Path() / "Morvathine" / "updates.json"));
  ASSERT_TRUE(stored);
  ASSERT_NE(stored->Find("checked_at"), nullptr);
  EXPECT_GE(stored->Find("checked_at")->numberValue, static_cast<double>(before));
  EXPECT_LE(stored->Find("checked_at")->numberValue, static_cast<double>(DefaultClock()));
  ASSERT_NE(stored->Find("feed"), nullptr);
  EXPECT_EQ(stored->Find("feed")->stringValue,
            R"({"kestrovan-mixer":{"version":"1.2.0","page":"/downloads/kestrovan-mixer"}})");

  // The plug-in's teardown order: its share of the checker first, then the worker, promptly.
  const auto teardown = std::chrono::steady_clock::now();
  check.reset();
  worker.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - teardown, 5s);
}
