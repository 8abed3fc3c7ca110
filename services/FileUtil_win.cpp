#include "services/FileUtil.h"

#include <windows.h>

namespace morvathine::files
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
  {
    // One byte beyond the limit tells a file at the limit from a longer one.
    std::string content(maxBytes + 1, '\0');
    std::size_t size = 0;
    bool failed = false;
    while (size < content.size())
    {
      DWORD n = 0;
      if (!::ReadFile(file, content.data() + size, static_cast<DWORD>(content.size() - size), &n, nullptr))
      {
        failed = true;
        break;
      }
      if (n == 0) break;
      size += n;
    }
    if (!failed && size <= maxBytes)
    {
      content.resize(size);
      result = std::move(content);
    }
  }
  ::CloseHandle(file);
  return result;
}

} // namespace morvathine::files
