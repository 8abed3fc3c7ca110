#include "services/FileUtil.h"
#include "services/FileUtilPlatform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovanmixer::services
{

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes)
{
  // Non-blocking open: a pipe or device given the file's name must not hold the caller; the type
  // is then checked on the open descriptor, so a swap after a status query cannot slip through.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> result;
  struct stat info
  {
  };
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    result = detail::ReadAtMost(maxBytes, static_cast<std::uintmax_t>(info.st_size),
                                [fd](char* buffer, std::size_t size) -> std::ptrdiff_t
                                {
                                  for (;;)
                                  {
                                    const ssize_t n = ::read(fd, buffer, size);
                                    if (n >= 0 || errno != EINTR) return n;
                                  }
                                });
  ::close(fd);
  return result;
}

detail::NewFile detail::WriteNewFileFlushed(const std::filesystem::path& file, std::string_view contents)
{
  // Exclusive: whatever bears the name already (another writer's side file, a link, a pipe) stays
  // unopened.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno == EEXIST ? NewFile::nameTaken : NewFile::failed;
  bool ok = true;
  for (std::size_t written = 0; ok && written < contents.size();)
  {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n >= 0)
      written += static_cast<std::size_t>(n);
    else
      ok = errno == EINTR;
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) return NewFile::written;
  ::unlink(file.c_str());
  return NewFile::failed;
}

bool detail::RenameFlushed(const std::filesystem::path& from, const std::filesystem::path& to)
{
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  // The rename itself lasts only once the folder's entries are on the disk too. A folder that cannot
  // be flushed (or a file system that cannot flush one) leaves nothing to undo.
  const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0)
  {
    ::fsync(fd);
    ::close(fd);
  }
  return true;
}

} // namespace kestrovanmixer::services
