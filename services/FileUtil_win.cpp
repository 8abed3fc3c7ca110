#include "services/FileUtil.h"
#include "services/FileUtilPlatform.h"

#include <windows.h>

#include <algorithm>

namespace kestrovanmixer::services
{

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes)
{
  // Shares everything with other openers; only disk files that are not folders are read.
  HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> result;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    result = detail::ReadAtMost(maxBytes, (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                                [file](char* buffer, std::size_t size) -> std::ptrdiff_t
                                {
                                  DWORD n = 0;
                                  const auto wanted =
                                      static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
                                  if (!::ReadFile(file, buffer, wanted, &n, nullptr)) return -1;
                                  return n;
                                });
  ::CloseHandle(file);
  return result;
}

bool detail::WriteFlushed(const std::filesystem::path& file, std::string_view contents)
{
  HANDLE handle =
      ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (std::size_t written = 0; ok && written < contents.size();)
  {
    DWORD n = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(contents.size() - written, MAXDWORD));
    ok = ::WriteFile(handle, contents.data() + written, wanted, &n, nullptr) && n > 0;
    written += n;
  }
  ok = ok && ::FlushFileBuffers(handle);
  return ::CloseHandle(handle) && ok;
}

bool detail::RenameFlushed(const std::filesystem::path& from, const std::filesystem::path& to)
{
  // Write-through: the call returns once the move is on the disk.
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace kestrovanmixer::services
