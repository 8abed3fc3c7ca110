#include "services/FileUtil.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvathine::files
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
  {
    // One byte beyond the limit tells a file at the limit from a longer one.
    std::string content(maxBytes + 1, '\0');
    std::size_t size = 0;
    bool failed = false;
    while (size < content.size())
    {
      const ssize_t n = ::read(fd, content.data() + size, content.size() - size);
      if (n == 0) break;
      if (n < 0)
      {
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      size += static_cast<std::size_t>(n);
    }
    if (!failed && size <= maxBytes)
    {
      content.resize(size);
      result = std::move(content);
    }
  }
  ::close(fd);
  return result;
}

} // namespace morvathine::files
