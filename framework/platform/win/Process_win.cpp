// Handing an address to the user's browser through the shell, without a command interpreter.

#include <algorithm>
#include <string>
#include <string_view>

#include "framework/platform/NativeWindow.h"

#include <windows.h>

// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>

namespace iplug
{
namespace platform
{

namespace
{
// UTF-8 to UTF-16; false for malformed text or a NUL inside it, which would cut the text short.
bool Widen(std::string_view text, std::wstring& out)
{
  out.clear();
  if (text.empty()) return true;
  if (text.find('\0') != std::string_view::npos) return false;
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (units <= 0) return false;
  out.resize(static_cast<size_t>(units));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), units) == units;
}

// Only web addresses reach the shell: anything else ("open" on a file name or another scheme) could
// start a program. Control characters are refused too.
bool IsWebAddress(std::string_view url)
{
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  return web && std::none_of(url.begin(), url.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}
} // namespace

bool OpenURLInBrowser(const char* url)
{
  std::wstring address;
  if (!url || !IsWebAddress(url) || !Widen(url, address)) return false;
  // The shell may hand the address to an extension that needs COM on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) CoUninitialize();
  // Values above 32 mean success.
  return result > 32;
}

} // namespace platform
} // namespace iplug
