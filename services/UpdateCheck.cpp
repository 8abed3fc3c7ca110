#include "services/UpdateCheck.h"

#include "services/FileUtil.h"
#include "services/Json.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace fs = std::filesystem;

namespace kestrovanmixer::services
{

namespace
{

constexpr char kOptOutText[] = "The Morvathine plug-ins do not check for updates while this file is here.\n";
constexpr std::size_t kMaxPagePathBytes = 100;

bool IsPagePathByte(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' || c == '-' ||
         c == '/' || c == '_';
}

// A site-relative path that cannot leave the maker's site.
bool IsSafePagePath(std::string_view path)
{
  if (path.empty() || path.size() > kMaxPagePathBytes || path[0] != '/') return false;
  if (path.size() > 1 && path[1] == '/') return false; // "//host" would name another host
  for (char c : path)
    if (!IsPagePathByte(c)) return false;
  return true;
}

// Due when 600 seconds or more have passed, or when the stored time lies in the future. The
// difference is exact in unsigned arithmetic because checkedAt <= now there.
bool FetchIsDue(std::int64_t checkedAt, std::int64_t now)
{
  if (checkedAt > now) return true;
  const std::uint64_t elapsed = static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(checkedAt);
  return elapsed >= static_cast<std::uint64_t>(kSecondsBetweenFetches);
}

std::optional<std::int64_t> WholeInt64(double value)
{
  // The range test comes first: converting a double outside it to an integer is undefined.
  constexpr double kLimit = 9223372036854775808.0; // 2^63
  if (!(value >= -kLimit && value < kLimit)) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(value);
  if (static_cast<double>(whole) != value) return std::nullopt;
  return whole;
}

std::string StateLine(const UpdateState& state)
{
  return "{\"version\":1,\"checked_at\":" + std::to_string(state.checkedAt) +
         ",\"feed\":" + QuoteJsonString(state.feed) + "}\n";
}

} // namespace

VersionNumber ParseVersion(std::string_view text)
{
  VersionNumber version;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < version.components.size(); ++i)
  {
    if (i > 0)
    {
      if (pos >= text.size() || text[pos] != '.') return {};
      ++pos;
    }
    std::int32_t value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && digits < 4 && text[pos] >= '0' && text[pos] <= '9')
    {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0) return {};
    version.components[i] = value;
  }
  if (pos != text.size()) return {};
  version.valid = true;
  return version;
}

std::int64_t DefaultClock()
{
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool DefaultIsAllowed()
{
  return true;
}

fs::path MakerDataFolder(const fs::path& userDataFolder)
{
  if (userDataFolder.empty() || !userDataFolder.is_absolute()) return {};
  return userDataFolder / "Morvathine";
}

UpdateCheck::UpdateCheck(UpdateCheckConfig config) : mConfig(std::move(config))
{
  if (!mConfig.now) mConfig.now = &DefaultClock;
  if (!mConfig.httpGet) mConfig.httpGet = &DefaultHttpGet;
  if (!mConfig.isAllowed) mConfig.isAllowed = &DefaultIsAllowed;
  if (const char* url = std::getenv(kUpdatesUrlVariable); url != nullptr && *url != '\0')
    mConfig.feedUrl = url;
  try
  {
    Refresh();
  }
  catch (...)
  {
    // Nothing on disk could be read: checks stay on with no offer, as after a failed read.
  }
}

bool UpdateCheck::DataFolderAvailable() const
{
  return !mConfig.dataFolder.empty() && mConfig.dataFolder.is_absolute();
}

bool UpdateCheck::MarkerExists() const
{
  if (!DataFolderAvailable()) return false;
  // Anything of that name counts, a folder or a dangling link too; a type that cannot be told
  // counts as absent.
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(mConfig.dataFolder / kOptOutMarkerName, ec).type();
  return type != fs::file_type::not_found && type != fs::file_type::none;
}

void UpdateCheck::Run(StopSignal& stop)
{
  if (!DataFolderAvailable() || MarkerExists() || !mConfig.isAllowed()) return;
  UpdateState state = ReadState();
  const std::int64_t now = mConfig.now();
  if (!FetchIsDue(state.checkedAt, now)) return;
  // The attempt is stored first, so that a failed fetch also counts against the interval, and a
  // folder that cannot be written never leads to a request. A file written elsewhere may hold a
  // feed whose line no longer fits with the new time: the feed goes, or no check would run again.
  state.checkedAt = now;
  if (StateLine(state).size() > kMaxSmallFileBytes) state.feed.clear();
  if (!WriteState(state)) return;
  HttpResult result = mConfig.httpGet(mConfig.feedUrl, stop);
  if (result.status != 200 || result.body.size() > kMaxFeedBytes) return;
  const auto document = ParseJson(result.body);
  if (!document || document->type != JsonType::Object) return;
  state.feed = std::move(result.body);
  // A body whose quoted line would not fit the state file is refused here like any other.
  WriteState(state);
}

void UpdateCheck::Refresh()
{
  // The ticket is taken before the files are read: a call that read older files never overwrites
  // what a later call has published.
  const std::uint64_t ticket = mRefreshTickets.fetch_add(1, std::memory_order_seq_cst) + 1;
  const bool enabled = !MarkerExists();
  std::optional<UpdateOffer> latest;
  if (enabled) latest = EvaluateFeed(ReadState());

  std::lock_guard lock(mMutex);
  if (ticket <= mPublishedTicket) return;
  mPublishedTicket = ticket;
  if (enabled != mEnabled || latest != mLatest) ++mChangeCount;
  mEnabled = enabled;
  mLatest = std::move(latest);
}

void UpdateCheck::SetEnabled(bool enabled)
{
  try
  {
    if (DataFolderAvailable())
    {
      const fs::path marker = mConfig.dataFolder / kOptOutMarkerName;
      if (enabled)
      {
        std::error_code ignored; // a marker that is not there, or a folder with contents, stays as it is
        fs::remove(marker, ignored);
      }
      else
      {
        WriteFileViaTemp(marker, kOptOutText); // a failure shows as checks still on
      }
    }
    Refresh();
  }
  catch (...)
  {
    // Out of memory or an unexpected file-system error: the menu shows what was published last.
  }
}

bool UpdateCheck::IsEnabled() const
{
  std::lock_guard lock(mMutex);
  return mEnabled;
}

std::optional<UpdateOffer> UpdateCheck::Latest() const
{
  std::lock_guard lock(mMutex);
  return mLatest;
}

std::int32_t UpdateCheck::ChangeCount() const
{
  std::lock_guard lock(mMutex);
  return mChangeCount;
}

UpdateState UpdateCheck::ReadState() const
{
  UpdateState state;
  if (!DataFolderAvailable()) return state;
  const auto text = ReadSmallFile(mConfig.dataFolder / kStateFileName);
  if (!text) return state;
  const auto document = ParseJson(*text);
  if (!document || document->type != JsonType::Object) return state;
  if (const JsonValue* checkedAt = document->Find("checked_at");
      checkedAt != nullptr && checkedAt->type == JsonType::Number)
    state.checkedAt = WholeInt64(checkedAt->numberValue).value_or(0);
  if (const JsonValue* feed = document->Find("feed"); feed != nullptr && feed->type == JsonType::String &&
                                                      feed->stringValue.size() <= kMaxFeedBytes &&
                                                      ParseJson(feed->stringValue))
    state.feed = feed->stringValue;
  return state;
}

bool UpdateCheck::WriteState(const UpdateState& state) const
{
  if (!DataFolderAvailable()) return false;
  const std::string line = StateLine(state);
  if (line.size() > kMaxSmallFileBytes) return false;
  return WriteFileViaTemp(mConfig.dataFolder / kStateFileName, line);
}

std::optional<UpdateOffer> UpdateCheck::EvaluateFeed(const UpdateState& state) const
{
  if (state.feed.size() > kMaxFeedBytes) return std::nullopt;
  const auto document = ParseJson(state.feed);
  if (!document) return std::nullopt;
  const JsonValue* entry = document->Find(mConfig.productSlug);
  if (entry == nullptr) return std::nullopt;
  const JsonValue* version = entry->Find("version");
  const JsonValue* page = entry->Find("page");
  if (version == nullptr || version->type != JsonType::String || page == nullptr ||
      page->type != JsonType::String || !IsSafePagePath(page->stringValue))
    return std::nullopt;
  const VersionNumber offered = ParseVersion(version->stringValue);
  const VersionNumber current = ParseVersion(mConfig.currentVersion);
  if (!offered.valid || !current.valid || offered.components <= current.components) return std::nullopt;
  return UpdateOffer{version->stringValue, std::string(kMakerSiteBase) + page->stringValue};
}

void UpdateCheckHook::operator()(StopSignal& stop) const
{
  check->Run(stop);
  check->Refresh();
}

} // namespace kestrovanmixer::services
