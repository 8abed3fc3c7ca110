#include "services/FileUtil.h"
#include "services/FileUtilPlatform.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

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

detail::NewFile detail::WriteNewFileFlushed(const std::filesystem::path& file, std::string_view contents)
{
  // CREATE_NEW: whatever bears the name already (another writer's side file) stays unopened.
  HANDLE handle =
      ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return ::GetLastError() == ERROR_FILE_EXISTS ? NewFile::nameTaken : NewFile::failed;
  bool ok = true;
  for (std::size_t written = 0; ok && written < contents.size();)
  {
    DWORD n = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(contents.size() - written, MAXDWORD));
    ok = ::WriteFile(handle, contents.data() + written, wanted, &n, nullptr) && n > 0;
    written += n;
  }
  ok = ok && ::FlushFileBuffers(handle);
  ok = ::CloseHandle(handle) && ok;
  if (ok) return NewFile::written;
  ::DeleteFileW(file.c_str());
  return NewFile::failed;
}

namespace
{

// How long a rename waits for a target that others hold open.
constexpr auto kBusyTargetPatience = std::chrono::seconds(1);

bool IsFile(const std::filesystem::path& path)
{
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool detail::RenameFlushed(const std::filesystem::path& from, const std::filesystem::path& to)
{
  // Windows refuses to replace a file while anyone holds it open (another host listing its presets,
  // another save looking for its file), even when they share it for deletion. Readers hold a file
  // for a moment only: the rename is tried again until they let go.
  const auto giveUp = std::chrono::steady_clock::now() + kBusyTargetPatience;
  for (;;)
  {
    // Write-through: the call returns once the move is on the disk.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD reason = ::GetLastError();
    const bool busy = (reason == ERROR_ACCESS_DENIED || reason == ERROR_SHARING_VIOLATION) && IsFile(to);
    if (!busy || std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

} // namespace kestrovanmixer::services
