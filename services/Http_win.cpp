#include "services/Http.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace morvathine::http
{

namespace
{

constexpr DWORD kHostBufferUnits = 256;  // at most 255 characters
constexpr DWORD kPathBufferUnits = 2048; // at most 2,047 characters

void CloseInternetHandle(HINTERNET handle)
{
  if (handle != nullptr) ::WinHttpCloseHandle(handle);
}

struct HandleCloser
{
  void operator()(void* handle) const { CloseInternetHandle(static_cast<HINTERNET>(handle)); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring Utf8ToWide(const std::string& text)
{
  if (text.empty()) return {};
  const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                          static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), units);
  return wide;
}

} // namespace

namespace detail
{

HttpResult HttpGetTrusting(const std::string& url, std::int32_t timeoutSeconds,
                           const std::filesystem::path& caFile)
{
  HttpResult result;
  // WinHTTP trusts only the system's store; a file cannot replace it, and verification never drops.
  if (!caFile.empty()) return result;
  try
  {
    const int stepMs = std::max<std::int32_t>(timeoutSeconds, 1) * 1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * stepMs);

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

    Handle session(::WinHttpOpen(Utf8ToWide(kUserAgent).c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
      session.reset(::WinHttpOpen(Utf8ToWide(kUserAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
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
    if (!::WinHttpSendRequest(request.get(), L"Accept: application/json\r\n", static_cast<DWORD>(-1),
                              WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(request.get(), nullptr))
      return result;
    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
      return result;

    std::string body;
    for (;;)
    {
      // The receive timeout bounds each wait; the deadline bounds a server that trickles.
      if (std::chrono::steady_clock::now() > deadline) return result;
      DWORD ready = 0;
      if (!::WinHttpQueryDataAvailable(request.get(), &ready)) return result;
      if (ready == 0) break;
      if (body.size() + ready > kMaxBodyBytes) return result;
      const std::size_t held = body.size();
      body.resize(held + ready);
      DWORD read = 0;
      if (!::WinHttpReadData(request.get(), body.data() + held, ready, &read)) return result;
      body.resize(held + read);
    }
    result.body = std::move(body);
    result.status = static_cast<std::int32_t>(status); // last: every earlier exit leaves {0, empty}
  }
  catch (...)
  {
    result = HttpResult{};
  }
  return result;
}

} // namespace detail

} // namespace morvathine::http
