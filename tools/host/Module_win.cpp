// Loading a module on Windows: LoadLibraryW with the path in UTF-16, and InitDll() / ExitDll().

#include <windows.h>

#include <algorithm>

#include "tools/host/Module.h"

namespace kmhost
{
namespace
{

// The UTF-8 path as the system's UTF-16, with backslashes; empty when it is not valid UTF-8.
std::wstring WidePath(std::string path)
{
  // The replacement edits the by-value copy, so the caller's path keeps its slashes.
  std::replace(path.begin(), path.end(), '/', '\\');
  // The first call only measures the UTF-16 length. With MB_ERR_INVALID_CHARS, an invalid byte
  // sequence gives 0, and so does an empty path, so both end as an empty result.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                        static_cast<int>(path.size()), nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                          wide.data(), units) != units)
    return {};
  return wide;
}

} // namespace

void* Module::OpenLibrary(const std::string& binary, std::string& error)
{
  const std::wstring wide = WidePath(binary);
  // An empty conversion skips LoadLibraryW, so the error code reported is the one the failed
  // conversion left.
  HMODULE library = wide.empty() ? nullptr : LoadLibraryW(wide.c_str());
  if (!library) error = "cannot load " + binary + ": system error " + std::to_string(GetLastError());
  return library;
}

void Module::CloseLibrary(void* library)
{
  FreeLibrary(static_cast<HMODULE>(library));
}

void* Module::Symbol(const char* name) const
{
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

bool Module::Enter(const std::string& binary, std::string& error)
{
  using EntryProc = bool (*)();
  const auto entry = reinterpret_cast<EntryProc>(Symbol("InitDll"));
  const auto exit = reinterpret_cast<ExitProc>(Symbol("ExitDll"));
  // Both exports are needed, and moduleExit is set only after InitDll succeeds, as on Linux.
  if (!entry || !exit)
  {
    error = binary + " does not export InitDll and ExitDll";
    return false;
  }
  if (!entry())
  {
    error = "InitDll of " + binary + " failed";
    return false;
  }
  moduleExit = exit;
  return true;
}

} // namespace kmhost
