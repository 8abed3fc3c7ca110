/*
 * Tests the update checker: version parsing, feed evaluation, the state file's format, the fetch
 * interval, the opt-out marker, the feed address from the environment and the ordering of
 * refreshes. The fixture builds UpdateCheck instances around a fake clock, a recording HTTP hook
 * and a permission flag, and every checker it makes shares one data folder inside a temporary
 * folder. Tests drive the checker through Run(stop), which stores the attempt time, fetches and
 * stores the feed. They also call ReadState, WriteState and EvaluateFeed directly, then compare
 * the state file byte for byte with Line().
 */
#include "services/UpdateCheck.h"
#include "services/FileUtil.h"
#include "services/Json.h"
#include "tests/services/support/TempFolder.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace fs = std::filesystem;
using namespace kestrovanmixer::services;
using kestrovanmixer::services::HttpResult;
using kestrovanmixer::services::QuoteJsonString;
using kestrovanmixer::services::StopSignal;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace
{

// The fake clock's time. It has ten digits, and the test of a feed that no longer fits its line
// depends on that width.
constexpr std::int64_t kNow = 1700000000;
// The ".invalid" top-level domain never resolves, and httpGet is replaced in every checker here,
// so no test reaches a network.
const std::string kFeedUrl = "https://feed.invalid/updates.json";
// The two feeds differ only in version, so a test can tell from the state file whether the stored
// feed was replaced or kept.
const std::string kFeed = R"({"kestrovan-mixer":{"version":"1.2.0","page":"/downloads/kestrovan-mixer"}})";
const std::string kOtherFeed =
    R"({"kestrovan-mixer":{"version":"1.3.0","page":"/downloads/kestrovan-mixer"}})";

// The exact bytes the writer produces: version 1, the time, the feed quoted as a JSON string, and
// a newline. Tests compare files against this text, so any change to the writer's format must be
// made here too. Line(kNow, "") is 48 bytes.
std::string Line(std::int64_t checkedAt, const std::string& feed)
{
  return "{\"version\":1,\"checked_at\":" + std::to_string(checkedAt) + ",\"feed\":" + QuoteJsonString(feed) +
         "}\n";
}

// A fake clock and a recording HTTP hook around checkers that share one data folder. The hook
// also records what the state file held while the request was made.
class UpdateCheckTest : public ::testing::Test
{
protected:
  // An empty dataFolder means the shared Folder(), so this helper cannot build a checker with an
  // empty folder; that case is set up by hand further down.
  std::shared_ptr<UpdateCheck> Make(fs::path dataFolder = {}, std::string currentVersion = "1.0.0")
  {
    UpdateCheckConfig config;
    config.productSlug = "kestrovan-mixer";
    config.currentVersion = std::move(currentVersion);
    config.dataFolder = dataFolder.empty() ? Folder() : dataFolder;
    config.feedUrl = kFeedUrl;
    // The hooks capture this and read now, allowed and response when they are called, so a test
    // can change them between runs. A checker must not outlive the fixture.
    config.now = [this] { return now; };
    config.httpGet = [this](const std::string& url, StopSignal&)
    {
      requests.push_back(url);
      // Reading the file while the request is made shows what the checker stored before fetching.
      stateDuringRequest = ReadBytes(StateFile());
      return response;
    };
    config.isAllowed = [this] { return allowed; };
    return std::make_shared<UpdateCheck>(std::move(config));
  }

  // This matches MakerDataFolder, which appends "Morvathine" to an absolute user data folder.
  fs::path Folder() const { return tmp / "Morvathine"; }
  fs::path StateFile() const { return Folder() / "updates.json"; }

  TempFolder tmp;
  StopSignal stop; // never requested
  std::int64_t now = kNow;
  bool allowed = true;
  // By default the fetch succeeds with kFeed, which offers 1.2.0 over the default current version
  // 1.0.0.
  HttpResult response{200, kFeed};
  std::vector<std::string> requests;
  std::string stateDuringRequest;
};

} // namespace

// A valid version has exactly three dot-separated groups of one to four decimal digits, with no
// sign, space or suffix. Leading zeros are allowed and read as numbers, so "01.00.000" equals
// 1.0.0.
TEST(ParseVersion, ThreeGroupsOfOneToFourDigits)
{
  struct Case
  {
    const char* text;
    bool valid;
    std::array<std::int32_t, 3> components;
  };
  const Case cases[] = {
      {"1.0.0", true, {1, 0, 0}},
      {"01.00.000", true, {1, 0, 0}},
      {"9999.9999.9999", true, {9999, 9999, 9999}},
      {"1.10.0", true, {1, 10, 0}},
      {"1.0", false, {}},
      {"1.0.0.0", false, {}},
      {"1.0.0-beta", false, {}},
      {"+1.0.0", false, {}},
      {" 1.0.0", false, {}},
      {"1.0.0 ", false, {}},
      {"1..0", false, {}},
      {"10000.0.0", false, {}},
      {"1.0.10000", false, {}},
      {"", false, {}},
      {"a.b.c", false, {}},
      {"-1.0.0", false, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    const VersionNumber version = ParseVersion(c.text);
    EXPECT_EQ(version.valid, c.valid);
    if (c.valid)
    {
      EXPECT_EQ(version.components, c.components);
    }
  }
}

TEST_F(UpdateCheckTest, EvaluatesTheFeedForThisProduct)
{
  // Builds a feed holding only this product's entry.
  auto entry = [](const std::string& version, const std::string& page)
  { return R"({"kestrovan-mixer":{"version":")" + version + R"(","page":")" + page + R"("}})"; };
  struct Case
  {
    std::string current;
    std::string feed;
    std::optional<std::string> offeredVersion; // the offer's page is always "/p" below
  };
  // An offer appears only for a strictly greater version that is compared number by number, with a
  // page accepted by the path rules, in an object keyed by the product slug. A duplicate "version"
  // key whose first value is not a string refuses the entry.
  const Case cases[] = {
      // versions
      {"1.0.0", entry("1.0.1", "/p"), "1.0.1"},
      {"1.0.0", entry("1.1.0", "/p"), "1.1.0"},
      {"1.0.0", entry("2.0.0", "/p"), "2.0.0"},
      {"1.0.0", entry("1.0.0", "/p"), std::nullopt},
      {"1.0.0", entry("01.00.000", "/p"), std::nullopt},
      {"1.0.0", entry("0.9.9", "/p"), std::nullopt},
      {"1.9.0", entry("1.10.0", "/p"), "1.10.0"}, // numbers, not text
      {"1.0.0", entry("01.2.3", "/p"), "01.2.3"}, // kept as the feed writes it
      {"1.0.0", entry("1.0.0-beta", "/p"), std::nullopt},
      {"1.0.0", entry("10000.0.0", "/p"), std::nullopt},
      {"1.0", entry("2.0.0", "/p"), std::nullopt}, // our own version unreadable
      // page paths
      {"1.0.0", entry("2.0.0", ""), std::nullopt},
      {"1.0.0", entry("2.0.0", "p"), std::nullopt},
      {"1.0.0", entry("2.0.0", "//example"), std::nullopt},
      {"1.0.0", entry("2.0.0", "/page.html"), std::nullopt},
      {"1.0.0", entry("2.0.0", "/a?b=1"), std::nullopt},
      {"1.0.0", entry("2.0.0", "/a%20b"), std::nullopt},
      {"1.0.0", entry("2.0.0", "/a b"), std::nullopt},
      {"1.0.0", entry("2.0.0", "/\xc3\xa9"), std::nullopt},
      {"1.0.0", entry("2.0.0", "/" + std::string(100, 'a')), std::nullopt},
      // document shape
      {"1.0.0", R"({"kestrovan-mixer":{"version":2,"page":"/p"}})", std::nullopt},
      {"1.0.0", R"({"kestrovan-mixer":{"version":"2.0.0"}})", std::nullopt},
      {"1.0.0", R"({"kestrovan-mixer":{"version":1,"version":"2.0.0","page":"/p"}})", std::nullopt},
      {"1.0.0", R"({"kestrovan-mixer":{"page":"/p","version":"2.0.0","x":1}})", "2.0.0"},
      {"1.0.0", R"([{"kestrovan-mixer":{"version":"2.0.0","page":"/p"}}])", std::nullopt},
      {"1.0.0", R"({"kestrovan-mixer":"2.0.0"})", std::nullopt},
      {"1.0.0", R"({"other-product":{"version":"2.0.0","page":"/p"}})", std::nullopt},
      {"1.0.0", R"({"kestrovan-mixer":{"version":"2.0.0","page":"/p"})", std::nullopt},
      {"1.0.0", "", std::nullopt},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.current + " " + c.feed);
    // The status is 0 here, yet offers still result, so EvaluateFeed judges the body alone.
    // Checking the status is left to Run.
    const auto offer = Make(Folder(), c.current)->EvaluateFeed({0, c.feed});
    ASSERT_EQ(offer.has_value(), c.offeredVersion.has_value());
    if (offer)
    {
      // The offer's address is kMakerSiteBase followed by the feed's page, so a feed can only
      // point into the maker's site.
      EXPECT_EQ(*offer, (UpdateOffer{*c.offeredVersion, std::string(kMakerSiteBase) + "/p"}));
    }
  }
  auto check = Make();
  EXPECT_EQ(check->EvaluateFeed({0, entry("2.0.0", "/#latest")})->url,
            std::string(kMakerSiteBase) + "/#latest");
  // One slash and 99 letters make 100 bytes, which is accepted. The 101-byte page in the table
  // above is refused.
  const std::string longest = "/" + std::string(99, 'a');
  EXPECT_EQ(check->EvaluateFeed({0, entry("2.0.0", longest)})->url, std::string(kMakerSiteBase) + longest);
  // The JSON stays valid, but padding it past kMaxFeedBytes makes it refused by size.
  const std::string padded = kFeed + std::string(kMaxFeedBytes, ' ');
  EXPECT_EQ(check->EvaluateFeed({0, padded}), std::nullopt);
}

TEST_F(UpdateCheckTest, StoresTheAttemptBeforeFetchingAndKeepsAnObjectBody)
{
  // The stored attempt is 1000 seconds old, past the 600-second interval, so Run fetches.
  WriteBytes(StateFile(), Line(kNow - 1000, kOtherFeed));
  auto check = Make();
  check->Run(stop);
  EXPECT_EQ(requests, std::vector<std::string>{kFeedUrl});
  // The new time is written with the old feed before the request. A fetch that fails or hangs
  // therefore still holds back every other checker sharing the folder.
  EXPECT_EQ(stateDuringRequest, Line(kNow, kOtherFeed));
  EXPECT_EQ(ReadBytes(StateFile()), Line(kNow, kFeed));
  const UpdateState state = check->ReadState();
  EXPECT_EQ(state.checkedAt, kNow);
  EXPECT_EQ(state.feed, kFeed);
}

TEST_F(UpdateCheckTest, FetchesOnlyWhenTheIntervalHasPassedOrTheClockWentBack)
{
  struct Case
  {
    std::int64_t checkedAt;
    bool fetches;
  };
  // A fetch happens when at least 600 seconds have passed, or when the stored time lies after now.
  // Both extremes of int64 must fetch: kNow minus the minimum overflows, and the maximum lies in
  // the future.
  const Case cases[] = {
      {kNow - 599, false},
      {kNow, false},
      {kNow - 600, true},
      {kNow + 1, true}, // the stored time lies in the future
      {std::numeric_limits<std::int64_t>::min(), true},
      {std::numeric_limits<std::int64_t>::max(), true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.checkedAt);
    requests.clear();
    WriteBytes(StateFile(), Line(c.checkedAt, ""));
    Make()->Run(stop);
    EXPECT_EQ(requests.size(), c.fetches ? 1u : 0u);
    EXPECT_EQ(ReadBytes(StateFile()), c.fetches ? Line(kNow, kFeed) : Line(c.checkedAt, ""));
  }
}

TEST_F(UpdateCheckTest, CheckersSharingAFolderFetchOncePerInterval)
{
  // The two checkers share nothing but the state file. The second sees the first's stored time and
  // does not fetch until the full 600 seconds have passed.
  auto first = Make();
  auto second = Make();
  first->Run(stop);
  now += 599;
  second->Run(stop);
  first->Run(stop);
  EXPECT_EQ(requests.size(), 1u);
  now += 1;
  second->Run(stop);
  EXPECT_EQ(requests.size(), 2u);
}

TEST_F(UpdateCheckTest, RefusedResponsesKeepThePreviousFeedWithTheNewTime)
{
  // This is a valid JSON object, but quoting it into the state line doubles every backslash, so it
  // is refused like the others.
  const std::string escapes = "{\"a\":\"" + std::string(40000, '\\') + "\"}"; // quoting doubles it
  // Refused means any status other than 200, a body that is not a JSON object, a body over
  // kMaxFeedBytes, or a body too long to store. In each case the old feed stays and only the time
  // moves.
  const HttpResult refused[] = {
      {0, ""},        {304, kFeed},      {500, kFeed},      {201, kFeed},
      {200, "[1,2]"}, {200, "\"text\""}, {200, "not json"}, {200, kFeed + std::string(kMaxFeedBytes, ' ')},
      {200, escapes},
  };
  for (const HttpResult& r : refused)
  {
    SCOPED_TRACE(std::to_string(r.status) + " " + r.body.substr(0, 20));
    WriteBytes(StateFile(), Line(kNow - 600, kOtherFeed));
    response = r;
    Make()->Run(stop);
    EXPECT_EQ(ReadBytes(StateFile()), Line(kNow, kOtherFeed));
  }
}

TEST_F(UpdateCheckTest, KeepsAFeedOnlyWhenItsWholeStateLineFitsTheReader)
{
  // A line of exactly the reader's limit is kept; one byte more and the body counts as refused,
  // or every later check would read no time and fetch again.
  auto bodyFor = [](std::size_t lineBytes)
  {
    // This is the length of a line holding an empty-valued object. Padding the value with that
    // many fewer x characters makes the whole line exactly lineBytes long, given the ten-digit
    // kNow.
    const std::size_t fixed = Line(kNow, "{\"a\":\"\"}").size();
    return "{\"a\":\"" + std::string(lineBytes - fixed, 'x') + "\"}";
  };
  for (const std::size_t lineBytes :
       {kestrovanmixer::services::kMaxSmallFileBytes, kestrovanmixer::services::kMaxSmallFileBytes + 1})
  {
    SCOPED_TRACE(lineBytes);
    WriteBytes(StateFile(), Line(kNow - 600, kOtherFeed));
    response = {200, bodyFor(lineBytes)};
    auto check = Make();
    check->Run(stop);
    const bool fits = lineBytes <= kestrovanmixer::services::kMaxSmallFileBytes;
    // Guards the arithmetic in bodyFor: the line built from the body really has the intended
    // length.
    ASSERT_EQ(Line(kNow, response.body).size(), lineBytes);
    EXPECT_EQ(ReadBytes(StateFile()), Line(kNow, fits ? response.body : kOtherFeed));
    EXPECT_EQ(check->ReadState().feed, fits ? response.body : kOtherFeed);
    EXPECT_EQ(check->ReadState().checkedAt, kNow);
  }
}

TEST_F(UpdateCheckTest, AFeedWhoseLineNoLongerFitsWithTheNewTimeGoesAndTheTimeIsStored)
{
  // A file this code did not write: a one-digit time and a feed that fills the line to the limit.
  // The current time has ten digits, so the line would pass the limit; the feed must give way, or
  // no check would ever store its time, and none would run again.
  const std::size_t fixed = Line(0, "{\"a\":\"\"}").size();
  // Written with time 0, this feed fills the line exactly to kMaxSmallFileBytes. Stored again with
  // the ten-digit kNow, it would be nine bytes too long.
  const std::string feed =
      "{\"a\":\"" + std::string(kestrovanmixer::services::kMaxSmallFileBytes - fixed, 'x') + "\"}";
  WriteBytes(StateFile(), Line(0, feed));
  ASSERT_EQ(Make()->ReadState().feed, feed);

  response = {0, ""}; // the fetch fails: the stored time alone must hold back the next check
  Make()->Run(stop);
  EXPECT_EQ(requests.size(), 1u);
  // The attempt is stored with the feed dropped. Keeping the feed would make a line that does not
  // fit, and the time would be lost.
  EXPECT_EQ(stateDuringRequest, Line(kNow, ""));
  EXPECT_EQ(ReadBytes(StateFile()), Line(kNow, ""));
  // 599 seconds later no fetch happens, which shows the time alone was stored and read back.
  now += 599;
  Make()->Run(stop);
  EXPECT_EQ(requests.size(), 1u);
}

TEST_F(UpdateCheckTest, ReadsTheStateFileStrictly)
{
  struct Case
  {
    std::string file;
    std::int64_t checkedAt;
    std::string feed;
  };
  // The feed is stored as a JSON string, so files built here quote it.
  const std::string quoted = QuoteJsonString(kFeed);
  // The reader is strict. A time that is not an integer, or that lies outside int64 once read,
  // becomes 0. The first of duplicate keys wins. A feed must be a string whose text parses as
  // JSON, or it becomes empty. Unknown keys and versions are ignored. Trailing bytes, an array, an
  // empty file or an oversized file all yield 0 and an empty feed.
  const Case cases[] = {
      {Line(kNow, kFeed), kNow, kFeed},
      {R"({"checked_at":-5,"feed":"1"})", -5, "1"},
      {R"({"checked_at":1.5,"feed":)" + quoted + "}", 0, kFeed},
      {R"({"checked_at":"1700000000"})", 0, ""},
      {R"({"feed":)" + quoted + "}", 0, kFeed},
      {R"({"checked_at":1e19})", 0, ""},
      {R"({"checked_at":-9223372036854775808})", std::numeric_limits<std::int64_t>::min(), ""},
      {R"({"checked_at":9223372036854775807})", 0, ""}, // rounds to 2^63, outside the range
      {R"({"checked_at":12,"checked_at":34,"feed":"1","feed":"2"})", 12, "1"},
      {R"({"checked_at":12,"feed":"not json"})", 12, ""},
      {R"({"checked_at":12,"feed":{"a":1}})", 12, ""},
      {R"({"version":99,"checked_at":12,"extra":[],"feed":"null"})", 12, "null"},
      {R"([{"checked_at":12}])", 0, ""},
      {Line(kNow, kFeed) + "x", 0, ""},
      {"", 0, ""},
      {"{\"checked_at\":12,\"feed\":\"" + std::string(kMaxFeedBytes, ' ') + "\"}", 0,
       ""}, // file over the limit
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file.substr(0, 80));
    WriteBytes(StateFile(), c.file);
    const UpdateState state = Make()->ReadState();
    EXPECT_EQ(state.checkedAt, c.checkedAt);
    EXPECT_EQ(state.feed, c.feed);
  }
}

TEST_F(UpdateCheckTest, WritesTheStateAsOneCompactLine)
{
  auto check = Make();
  // WriteState reports success. It fails when the data folder is unusable, as tested below.
  ASSERT_TRUE(check->WriteState({kNow, ""}));
  EXPECT_EQ(ReadBytes(StateFile()), "{\"version\":1,\"checked_at\":1700000000,\"feed\":\"\"}\n");
  EXPECT_EQ(ReadBytes(StateFile()).size(), 48u);
  // Control characters in the feed are escaped, so the state always stays on one line.
  ASSERT_TRUE(check->WriteState({-42, "{\"a\":\"\t\"}"}));
  EXPECT_EQ(ReadBytes(StateFile()),
            "{\"version\":1,\"checked_at\":-42,\"feed\":\"{\\\"a\\\":\\\"\\t\\\"}\"}\n");
}

TEST_F(UpdateCheckTest, AnUnusableDataFolderNeverLeadsToARequest)
{
  // A regular file in place of the folder must stop the check before any request.
  WriteBytes(tmp / "file", "a regular file where the folder should be");
  Make(tmp / "file")->Run(stop);
  EXPECT_TRUE(requests.empty());

  // An empty or relative folder must not become the host's working directory.
  TempFolder workingDirectory;
  const fs::path previous = fs::current_path();
  // While the working directory is a fresh folder, any write through an empty or relative path
  // would land there. The check at the end proves none did.
  fs::current_path(workingDirectory.Path());
  for (const fs::path& folder : {fs::path(), fs::path("relative")})
  {
    UpdateCheckConfig config;
    config.productSlug = "kestrovan-mixer";
    config.currentVersion = "1.0.0";
    config.dataFolder = folder;
    config.now = [this] { return now; };
    config.httpGet = [this](const std::string& url, StopSignal&)
    {
      requests.push_back(url);
      return response;
    };
    UpdateCheck check(std::move(config));
    check.Run(stop);
    // Without a usable folder, the marker cannot be written, so switching off has no effect and
    // the checker still reports itself enabled.
    check.SetEnabled(false);
    EXPECT_TRUE(check.IsEnabled());
    EXPECT_FALSE(check.WriteState({kNow, ""}));
  }
  fs::current_path(previous);
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(fs::is_empty(workingDirectory.Path()));
  // MakerDataFolder refuses empty and relative user data folders by returning an empty path.
  EXPECT_EQ(MakerDataFolder(""), fs::path());
  EXPECT_EQ(MakerDataFolder("relative/share"), fs::path());
  const fs::path absolute = fs::temp_directory_path() / "share"; // "/..." has no drive on Windows
  EXPECT_EQ(MakerDataFolder(absolute), absolute / "Morvathine");
}

TEST_F(UpdateCheckTest, TheOptOutMarkerAndThePermissionHookStopTheCheck)
{
  auto check = Make();
  // The permission hook is asked on each Run. While it says no, Run makes no request.
  allowed = false;
  check->Run(stop);
  EXPECT_TRUE(requests.empty());
  allowed = true;

  // A marker named updates-off that is a folder, not a file, also turns checks off. Refresh then
  // reports the checker disabled, and nothing is fetched or stored.
  fs::create_directories(Folder() / "updates-off"); // a folder counts like a file
  check->Run(stop);
  check->Refresh();
  EXPECT_TRUE(requests.empty());
  EXPECT_FALSE(check->IsEnabled());
  EXPECT_FALSE(fs::exists(StateFile()));

  WriteBytes(Folder() / "updates-off" / "inside", "x");
  // Switching on removes the marker. A folder with contents cannot be removed, so the checker
  // stays off until it is empty.
  check->SetEnabled(true); // a folder with contents cannot be removed: checks stay off
  EXPECT_FALSE(check->IsEnabled());
  fs::remove(Folder() / "updates-off" / "inside");
  check->SetEnabled(true);
  EXPECT_TRUE(check->IsEnabled());
  EXPECT_FALSE(fs::exists(Folder() / "updates-off"));
}

TEST_F(UpdateCheckTest, SwitchingOffHidesTheOfferAndSwitchingOnBringsItBackFromTheCache)
{
  // A state stored at kNow is fresh, so the offer comes from the cache and no fetch happens in
  // this test.
  WriteBytes(StateFile(), Line(kNow, kFeed));
  auto check = Make();
  ASSERT_EQ(check->Latest(),
            (UpdateOffer{"1.2.0", std::string(kMakerSiteBase) + "/downloads/kestrovan-mixer"}));
  // ChangeCount rises once for each published change. Refreshes that change nothing leave it as it
  // is.
  const std::int32_t count = check->ChangeCount();

  check->SetEnabled(false);
  EXPECT_FALSE(check->IsEnabled());
  EXPECT_EQ(check->Latest(), std::nullopt);
  EXPECT_EQ(check->ChangeCount(), count + 1);
  // The marker carries a fixed explanatory text of 74 bytes.
  EXPECT_EQ(ReadBytes(Folder() / "updates-off"),
            "The Morvathine plug-ins do not check for updates while this file is here.\n");
  EXPECT_EQ(ReadBytes(Folder() / "updates-off").size(), 74u);

  check->SetEnabled(true);
  EXPECT_TRUE(check->IsEnabled());
  EXPECT_EQ(check->Latest()->version, "1.2.0");
  EXPECT_EQ(check->ChangeCount(), count + 2);
  check->Refresh();
  check->Refresh();
  EXPECT_EQ(check->ChangeCount(), count + 2);
  EXPECT_TRUE(requests.empty());
}

TEST_F(UpdateCheckTest, TheHookRunsThenRefreshes)
{
  auto check = Make();
  EXPECT_EQ(check->Latest(), std::nullopt);
  // The hook keeps the checker alive through a shared pointer. Calling it runs a check and then
  // refreshes, so the fetched offer becomes visible through Latest.
  UpdateCheckHook hook{check};
  hook(stop);
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(check->Latest()->version, "1.2.0");
}

TEST_F(UpdateCheckTest, TheEnvironmentReplacesTheFeedAddressButNotTheSite)
{
  std::shared_ptr<UpdateCheck> check;
  {
    // An empty variable is ignored, and the default feed URL is used.
    const testsupport::ScopedEnv empty(kUpdatesUrlVariable, "");
    Make()->Run(stop);
  }
  {
    // The address is read when the checker is built: the variable is gone before Run, yet the
    // request still goes to it. now moves past the interval so this checker fetches.
    const testsupport::ScopedEnv local(kUpdatesUrlVariable, "http://127.0.0.1:9/feed.json");
    now += 600;
    check = Make();
  }
  check->Run(stop);
  check->Refresh();
  EXPECT_EQ(requests, (std::vector<std::string>{kFeedUrl, "http://127.0.0.1:9/feed.json"}));
  // The feed address changes, but offer links still point into kMakerSiteBase.
  EXPECT_EQ(check->Latest()->url, std::string(kMakerSiteBase) + "/downloads/kestrovan-mixer");
}

TEST_F(UpdateCheckTest, ALaterRefreshIsNeverOverwrittenByAnEarlierOne)
{
  // The worker refreshes while the user switches checks off. A worker refresh that read the files
  // before the marker was written must not publish "on" after the user's refresh published "off".
  // A large cached feed keeps the worker's refresh long enough to straddle the switch.
  std::string bigFeed = kFeed;
  // The padding goes in just after the opening brace and makes the cached feed slow to parse,
  // which widens the window of a refresh.
  bigFeed.insert(1, "\"padding\":[" + std::string(60000, '1') + "],");
  WriteBytes(StateFile(), Line(kNow, bigFeed));
  auto check = Make();
  for (int round = 0; round < 100; ++round)
  {
    check->SetEnabled(true);
    std::atomic<bool> go{false};
    std::thread worker(
        [&]
        {
          while (!go.load(std::memory_order_acquire))
          {
          }
          check->Refresh();
        });
    go.store(true, std::memory_order_release);
    // A delay of 0 to 90 microseconds lets the switch fall at different points of the worker's
    // refresh across rounds.
    std::this_thread::sleep_for(std::chrono::microseconds(round % 10 * 10));
    check->SetEnabled(false);
    worker.join();
    // Whatever the interleaving, the user's later switch-off must win over the worker's refresh.
    ASSERT_FALSE(check->IsEnabled()) << "round " << round;
  }
}
