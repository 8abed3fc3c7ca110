// Starting other programs without a command interpreter: the user's browser for an address.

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

// Appends one argument so that the C runtime's (and CommandLineToArgvW's) splitting of the command
// line gives it back unchanged: inside quotes, a quote is escaped by a backslash, and backslashes are
// doubled where they come before a quote (an escaped one or the closing one).
void AppendQuoted(std::wstring& line, const std::wstring& arg)
{
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
  {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg)
  {
    if (c == L'\\')
    {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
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

bool SpawnDetached(const std::vector<std::string>& argv)
{
  if (argv.empty() || argv[0].empty()) return false;
  std::wstring line;
  for (size_t i = 0; i < argv.size(); ++i)
  {
    std::wstring arg;
    if (!Widen(argv[i], arg)) return false;
    // The program's name is split by simpler rules, without escapes: it can hold no quote (nor can
    // a file name).
    if (i == 0 && arg.find(L'"') != std::wstring::npos) return false;
    if (i == 0)
      line = L'"' + arg + L'"';
    else
      AppendQuoted(line, arg);
  }
  // The program is looked up as Windows does for a command line (its folder, the system folders,
  // PATH); it inherits no handle and no console of the host's.
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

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
