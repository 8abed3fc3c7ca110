#pragma once
// The update check: whether the maker's feed offers a newer version of the plug-in. Two per-user
// files in the maker's data folder are shared by every instance in every host process: the state
// file "updates.json" (the last accepted feed and the time of the last fetch attempt, which throttles
// all of them together) and the opt-out marker "updates-off", whose existence switches checks off.

#include "services/Http.h"
#include "services/StopSignal.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovanmixer::services
{

// The maker's site: page addresses of offers always lie here, whatever feed address is used.
inline constexpr char kMakerSiteBase[] = "https://www.morvathine.com";
inline constexpr char kStateFileName[] = "updates.json";
inline constexpr char kOptOutMarkerName[] = "updates-off";
// When set and not empty, replaces UpdateCheckConfig::feedUrl.
inline constexpr char kUpdatesUrlVariable[] = "MORVATHINE_UPDATES_URL";
inline constexpr std::int64_t kSecondsBetweenFetches = 600;
// Largest feed body kept (the state file that stores it is held to kMaxSmallFileBytes).
inline constexpr std::size_t kMaxFeedBytes = 65536;

struct UpdateCheckConfig
{
  std::string productSlug;          // this product's key in the feed
  std::string currentVersion;       // "major.minor.patch"
  std::filesystem::path dataFolder; // holds the two files; empty or relative means unavailable
  std::string feedUrl;
  // Empty hooks get the defaults: DefaultClock, DefaultHttpGet, DefaultIsAllowed.
  std::function<std::int64_t()> now; // Unix seconds
  std::function<HttpResult(const std::string& url, StopSignal& stop)> httpGet;
  std::function<bool()> isAllowed;
};

// The contents of updates.json.
struct UpdateState
{
  std::int64_t checkedAt = 0; // Unix seconds of the last fetch attempt
  std::string feed;           // the last accepted feed body, or empty
};

struct UpdateOffer
{
  std::string version; // as the feed writes it
  std::string url;     // kMakerSiteBase followed by the feed's page path
  bool operator==(const UpdateOffer&) const = default;
};

struct VersionNumber
{
  std::array<std::int32_t, 3> components{}; // major, minor, patch, each 0..9999
  bool valid = false;
};

// Exactly three groups of one to four decimal digits joined by dots; nothing else.
VersionNumber ParseVersion(std::string_view text);

std::int64_t DefaultClock();
bool DefaultIsAllowed();

// The maker's per-user data folder below the user's data folder (the framework's AppSupportPath).
// Empty when the base is empty or relative: the folder is then unavailable, never the host's working
// directory.
std::filesystem::path MakerDataFolder(const std::filesystem::path& userDataFolder);

class UpdateCheck
{
public:
  // Constructing thread. Never fetches; reads the files once (Refresh). Never throws for file trouble.
  explicit UpdateCheck(UpdateCheckConfig config);

  // Worker thread. One check with at most one fetch, throttled through the state file; silent. A stop
  // requested on `stop` ends the fetch at once, as a failed one.
  void Run(StopSignal& stop);
  // Any thread, may block on files (never while holding the lock). Re-reads the marker and the state
  // file and publishes the result; of two overlapping calls, the one that started later wins.
  void Refresh();
  // UI thread, may block on files. Removes or writes the marker, then Refresh; never throws.
  void SetEnabled(bool enabled);

  // Any thread; take the lock only.
  bool IsEnabled() const;
  std::optional<UpdateOffer> Latest() const;
  std::int32_t ChangeCount() const; // grows whenever IsEnabled or Latest changes

  // Any thread. Anything wrong with the file gives the defaults.
  UpdateState ReadState() const;
  // Any thread. Replaces updates.json; false when that failed or when the line would be longer than
  // the reader accepts (kMaxFeedBytes), so no check ever stores a file that every check refuses.
  bool WriteState(const UpdateState& state) const;
  // Any thread, pure: the offer the state's feed makes this product, if it is newer than ours.
  std::optional<UpdateOffer> EvaluateFeed(const UpdateState& state) const;

private:
  bool DataFolderAvailable() const;
  bool MarkerExists() const;

  UpdateCheckConfig mConfig;
  std::atomic<std::uint64_t> mRefreshTickets{0};
  mutable std::mutex mMutex; // guards the four fields below only; never held during file or network work
  std::optional<UpdateOffer> mLatest;
  bool mEnabled = true;
  std::int32_t mChangeCount = 0;
  std::uint64_t mPublishedTicket = 0;
};

// The service worker's periodic hook: Run, then Refresh, on a checker it shares.
struct UpdateCheckHook
{
  std::shared_ptr<UpdateCheck> check;
  void operator()(StopSignal& stop) const;
};

} // namespace kestrovanmixer::services
