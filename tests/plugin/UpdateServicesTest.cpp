// The plug-in's own update wiring: which feed it fetches, where it keeps its files, and when its
// worker runs the check, on a clock the test moves.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "plugin/UpdateServices.h"
#include "services/FileUtil.h"
#include "services/Json.h"
#include "tests/plugin/PluginFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/ManualClock.h"
#include "tests/support/UserDataFolder.h"

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kestrovanmixer::services::ServiceWorker;
using kestrovanmixer::services::StopSignal;
using kestrovanmixer::services::UpdateCheck;
using kestrovanmixer::services::UpdateOffer;
using testsupport::ManualClock;
using testsupport::UserDataFolder;

// A feed naming version 1.2.0 with a page path relative to the site; the offer joins that path
// onto the site's address.
const std::string kFeed = R"({"kestrovan-mixer":{"version":"1.2.0","page":"/downloads/kestrovan-mixer"}})";
// Base of the test's Unix time: the check's clock returns this plus the whole seconds the manual
// clock has moved.
constexpr std::int64_t kUnixStart = 1700000000;

// One fetch as the fake HTTP getter records it, compared field by field.
struct Fetch
{
  std::string url;
  std::chrono::milliseconds at; // since the worker started
  bool operator==(const Fetch&) const = default;
};

TEST(UpdateServices, TheWorkerFetchesTheMakersFeedFourToTenSecondsAfterItStartsThenEvery600Seconds)
{
  // The random part of the start delay at its two ends: the generator's draws that give 0 and 6000.
  struct Case
  {
    std::uint32_t draw;
    std::chrono::milliseconds firstPass;
  };
  // Draw 1 gives a 4000 ms first pass and the largest draw gives 10000 ms, the random part added
  // to a four-second floor.
  for (const Case& c : {Case{1u, 4000ms}, Case{0xFFFFFFFFu, 10000ms}})
  {
    SCOPED_TRACE(c.firstPass.count());
    const UserDataFolder userData(UserDataFolder::UpdateChecks::On);
    // The update-URL variable is given nullptr for this scope, so the fetched URL is the one the
    // product's config chooses.
    const testsupport::ScopedEnv noFeedFromTheEnvironment(kestrovanmixer::services::kUpdatesUrlVariable,
                                                          nullptr);
    ManualClock clock;
    const auto start = clock.Now();
    std::mutex mutex;
    std::vector<Fetch> fetches;

    auto checkConfig = ProductUpdateCheckConfig(userData.Path());
    // The check reads time through this hook, so stored timestamps follow the manual clock.
    checkConfig.now = [&]
    { return kUnixStart + std::chrono::duration_cast<std::chrono::seconds>(clock.Now() - start).count(); };
    // The getter records each URL with its time and answers 200 with the feed; the mutex guards
    // the list, which the worker's thread appends to.
    checkConfig.httpGet = [&](const std::string& url, StopSignal&)
    {
      std::lock_guard lock(mutex);
      fetches.push_back({url, std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start)});
      return kestrovanmixer::services::HttpResult{200, kFeed};
    };
    auto check = std::make_shared<UpdateCheck>(std::move(checkConfig));
    auto workerConfig = ProductServiceWorkerConfig(check);
    workerConfig.clock = &clock;
    // The worker's random source returns the case's draw every time it is called.
    workerConfig.random = [draw = c.draw] { return draw; };
    ServiceWorker worker(std::move(workerConfig));

    // Each sleep of the worker ends when the clock reaches it; the worker looks every few seconds.
    EXPECT_EQ(clock.NextSleepUntil() - start, c.firstPass);
    clock.MoveTo(start + c.firstPass);
    // The clock is moved to each sleep the worker asks for, up to 700 s past the first pass, which
    // leaves room for one repeat at 600 s but not a second.
    for (auto until = clock.NextSleepUntil(); until - start < c.firstPass + 700s;
         until = clock.NextSleepUntil())
      clock.MoveTo(until);

    const std::string feedUrl = "https://www.morvathine.com/updates.json";
    std::lock_guard lock(mutex);
    EXPECT_EQ(fetches, (std::vector<Fetch>{{feedUrl, c.firstPass}, {feedUrl, c.firstPass + 600s}}));
    const std::optional<std::string> state =
        kestrovanmixer::services::ReadSmallFile(userData.Path() / "Morvathine" / "updates.json");
    ASSERT_TRUE(state);
    const auto stored = kestrovanmixer::services::ParseJson(*state);
    ASSERT_TRUE(stored && stored->Find("checked_at") && stored->Find("feed"));
    // checked_at comes from the later fetch: in the 4000 ms case, 604000 ms divided by 1 s gives
    // kUnixStart + 604.
    EXPECT_EQ(stored->Find("checked_at")->numberValue,
              static_cast<double>(kUnixStart + (c.firstPass + 600s) / 1s));
    EXPECT_EQ(stored->Find("feed")->stringValue, kFeed);
    EXPECT_EQ(check->Latest(),
              (UpdateOffer{"1.2.0", "https://www.morvathine.com/downloads/kestrovan-mixer"}));
  }
}

TEST(UpdateServices, AnInstanceKeepsItsUpdateFilesInTheMakersFolderOfTheUserDataFolder)
{
  const UserDataFolder userData; // with the opt-out marker
  const fs::path marker = userData.Path() / "Morvathine" / "updates-off";
  auto plug = MakePlug();
  // A fresh instance sees the marker file and starts with checks off.
  EXPECT_FALSE(Inside(*plug).mUpdateCheck->IsEnabled());
  Inside(*plug).mUpdateCheck->SetEnabled(true);
  EXPECT_TRUE(Inside(*plug).mUpdateCheck->IsEnabled());
  // Enabling removes the marker file, and disabling writes it back as a regular file.
  EXPECT_FALSE(fs::exists(marker));
  Inside(*plug).mUpdateCheck->SetEnabled(false);
  EXPECT_FALSE(Inside(*plug).mUpdateCheck->IsEnabled());
  EXPECT_TRUE(fs::is_regular_file(marker));
}

} // namespace
