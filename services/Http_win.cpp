#include "services/Http.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cwchar>
#include <memory>
#include <mutex>

namespace kestrovanmixer::services
{

namespace
{

constexpr DWORD kHostBufferUnits = kMaxHostChars + 1;
constexpr DWORD kPathBufferUnits = kMaxPathChars + 1;
constexpr wchar_t kUserAgentWide[] = L"Morvathine plug-in";
static_assert(sizeof(kUserAgentWide) / sizeof(wchar_t) == sizeof(kUserAgent));

void CloseInternetHandle(HINTERNET handle)
{
  if (handle != nullptr) ::WinHttpCloseHandle(handle);
}

struct HandleCloser
{
  void operator()(void* handle) const { CloseInternetHandle(static_cast<HINTERNET>(handle)); }
};
// Declared session, connection, request: they close in the reverse order, request first.
using Handle = std::unique_ptr<void, HandleCloser>;

// Text that is not valid UTF-8 converts to nothing, which no address splits from.
std::wstring Utf8ToWide(const std::string& text)
{
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int size = static_cast<int>(text.size());
  const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units) != units)
    return {};
  return wide;
}

// Each wait of the request is bounded by a step and by what is left of the whole call, so a server
// that answers slowly or trickles its body cannot hold the caller beyond twice a step. WinHTTP
// bounds the wait for the response headers separately from the other receives: both are set. The
// phases inside one send (name lookup, connection, handshake) are each cut to what is left, not
// together, as a synchronous send cannot be split.
class CallClock
{
public:
  explicit CallClock(std::int32_t stepMs)
      : mStepMs(stepMs), mDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(2LL * stepMs))
  {
  }

  // False when the call's time is up; otherwise the request's next waits are cut to what is left.
  bool BoundNextWaits(HINTERNET request) const
  {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(mDeadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int waitMs = static_cast<int>(std::min<long long>(mStepMs, left.count()));
    ::WinHttpSetTimeouts(request, waitMs, waitMs, waitMs, waitMs);
    DWORD headersMs = static_cast<DWORD>(waitMs);
    ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersMs, sizeof(headersMs));
    return true;
  }

private:
  std::int32_t mStepMs;
  std::chrono::steady_clock::time_point mDeadline;
};

// WinHTTP ends a body without an error when the connection closes early: a body shorter (or longer)
// than the length the response announced is a failed read.
bool HasAnnouncedLength(HINTERNET request, std::size_t received)
{
  wchar_t text[32] = {};
  DWORD size = sizeof(text);
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
    return ::GetLastError() == ERROR_WINHTTP_HEADER_NOT_FOUND;
  wchar_t* end = nullptr;
  errno = 0;
  const unsigned long long announced = std::wcstoull(text, &end, 10);
  return end != text && *end == L'\0' && errno == 0 && announced == received;
}

// The request itself, synchronous, on the calling thread.
HttpResult Fetch(const std::string& url, std::int32_t timeoutSeconds)
{
  HttpResult result;
  try
  {
    const std::int32_t stepMs = detail::StepMilliseconds(timeoutSeconds);
    const CallClock clock(stepMs);

    // Only the scheme number, the host, the port and the path are asked for; a host or a path too
    // long for its buffer fails the split.
    const std::wstring wideUrl = Utf8ToWide(url);
    wchar_t host[kHostBufferUnits] = {};
    wchar_t path[kPathBufferUnits] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = kHostBufferUnits;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = kPathBufferUnits;
    if (!::WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) return result;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return result;

    Handle session(::WinHttpOpen(kUserAgentWide, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
      session.reset(::WinHttpOpen(kUserAgentWide, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return result;
    ::WinHttpSetTimeouts(session.get(), stepMs, stepMs, stepMs, stepMs);
    Handle connection(::WinHttpConnect(session.get(), host, parts.nPort, 0));
    if (!connection) return result;
    Handle request(::WinHttpOpenRequest(connection.get(), L"GET", path, nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return result;
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof(redirects));
    DWORD cookiesOff = WINHTTP_DISABLE_COOKIES;
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &cookiesOff, sizeof(cookiesOff));

    if (!clock.BoundNextWaits(request.get()) ||
        !::WinHttpSendRequest(request.get(), L"Accept: application/json\r\n", static_cast<DWORD>(-1),
                              WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
      return result;
    if (!clock.BoundNextWaits(request.get()) || !::WinHttpReceiveResponse(request.get(), nullptr))
      return result;
    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
      return result;

    std::string body;
    for (;;)
    {
      DWORD ready = 0;
      if (!clock.BoundNextWaits(request.get()) || !::WinHttpQueryDataAvailable(request.get(), &ready))
        return result;
      if (ready == 0) break;
      // Checked on the announced size, before anything is read.
      if (ready > kMaxBodyBytes - body.size()) return result;
      const std::size_t held = body.size();
      body.resize(held + ready);
      DWORD read = 0;
      if (!::WinHttpReadData(request.get(), body.data() + held, ready, &read)) return result;
      body.resize(held + read);
    }
    if (!HasAnnouncedLength(request.get(), body.size())) return result;
    result.body = std::move(body);
    result.status = static_cast<std::int32_t>(status); // last: every earlier exit leaves {0, empty}
  }
  catch (...)
  {
    result = HttpResult{};
  }
  return result;
}

// One fetch on a thread of its own, which the caller may stop waiting for.
struct PendingFetch
{
  std::string url;
  std::int32_t timeoutSeconds = 0;
  HMODULE module = nullptr; // held for the thread, so that the code it runs stays loaded
  std::mutex mutex;         // guards the two fields below
  std::condition_variable changed;
  bool finished = false;
  HttpResult result;
};

DWORD WINAPI FetchThread(void* parameter)
{
  HMODULE module = nullptr;
  {
    const std::unique_ptr<std::shared_ptr<PendingFetch>> owned(
        static_cast<std::shared_ptr<PendingFetch>*>(parameter));
    const std::shared_ptr<PendingFetch> fetch = *owned;
    module = fetch->module;
    HttpResult result = Fetch(fetch->url, fetch->timeoutSeconds);
    {
      std::lock_guard lock(fetch->mutex);
      fetch->result = std::move(result);
      fetch->finished = true;
    }
    fetch->changed.notify_all();
  }
  // The last reference to the module may be this one: nothing of it may run once it is dropped.
  ::FreeLibraryAndExitThread(module, 0);
}

// Starts the fetch's thread with a reference to the module that holds this code; false when either
// cannot be had.
bool StartFetchThread(const std::shared_ptr<PendingFetch>& fetch)
{
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&FetchThread),
                            &fetch->module))
    return false;
  auto parameter = std::make_unique<std::shared_ptr<PendingFetch>>(fetch);
  if (HANDLE thread = ::CreateThread(nullptr, 0, &FetchThread, parameter.get(), 0, nullptr))
  {
    parameter.release(); // the thread's now
    ::CloseHandle(thread);
    return true;
  }
  ::FreeLibrary(fetch->module);
  return false;
}

} // namespace

namespace detail
{

HttpResult HttpGetTrusting(const std::string& url, std::int32_t timeoutSeconds,
                           const std::filesystem::path& caFile, StopSignal& stop)
{
  // WinHTTP trusts only the system's store; a file cannot replace it, and verification never drops.
  if (!caFile.empty()) return {};
  try
  {
    if (stop.Requested()) return {};
    auto fetch = std::make_shared<PendingFetch>();
    fetch->url = url;
    fetch->timeoutSeconds = timeoutSeconds;
    if (!StartFetchThread(fetch)) return {};
    const StopSignal::OnStop wake(stop,
                                  [pending = fetch.get()]
                                  {
                                    std::lock_guard lock(pending->mutex);
                                    pending->changed.notify_all();
                                  });
    std::unique_lock lock(fetch->mutex);
    fetch->changed.wait(lock, [&] { return fetch->finished || stop.Requested(); });
    if (!fetch->finished) return {}; // the thread ends with the request's deadline
    return std::move(fetch->result);
  }
  catch (...)
  {
    return {};
  }
}

} // namespace detail

} // namespace kestrovanmixer::services
