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

} // namespace iplug
