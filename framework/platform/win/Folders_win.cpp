#include <shlobj.h>
#include <windows.h>

#include <string>

#include "framework/iplug/AppSupportPath.h"

namespace iplug
{

namespace
{

// Empty for text that is not valid UTF-16: a folder name with a replacement character in it would
// name another folder.
std::string WideToUtf8(const wchar_t* text, int units)
{
  if (units <= 0) return {};
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, utf8.data(), bytes, nullptr,
                            nullptr) != bytes)
    return {};
  return utf8;
}

} // namespace

void AppSupportPath(WDL_String& path, bool isSystem)
{
  path.Clear();
  wchar_t* folder = nullptr;
  // The shell allocates the text even when it fails; CoTaskMemFree takes null too.
  if (SUCCEEDED(::SHGetKnownFolderPath(isSystem ? FOLDERID_ProgramData : FOLDERID_LocalAppData,
                                       KF_FLAG_DEFAULT, nullptr, &folder)))
    path.Set(WideToUtf8(folder, static_cast<int>(::wcslen(folder))).c_str());
  ::CoTaskMemFree(folder);
}

const char* ModuleFolderPath()
{
  static const std::string folder = []
  {
    // The module that holds this code: the plug-in's DLL, not the host's program.
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&ModuleFolderPath), &module))
      return std::string();
    // The buffer grows until the whole name fits: a name that fills it exactly may have been cut.
    std::wstring file(MAX_PATH, L'\0');
    for (;;)
    {
      const DWORD units = ::GetModuleFileNameW(module, file.data(), static_cast<DWORD>(file.size()));
      if (units == 0) return std::string();
      if (units < file.size())
      {
        file.resize(units);
        break;
      }
      if (file.size() >= 32768) return std::string(); // beyond the longest path Windows has
      file.resize(file.size() * 2);
    }
    const std::size_t slash = file.rfind(L'\\');
    if (slash == std::wstring::npos) return std::string();
    return WideToUtf8(file.data(), static_cast<int>(slash));
  }();
  return folder.c_str();
}

} // namespace iplug
