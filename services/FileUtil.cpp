#include "services/FileUtil.h"

#include "services/FileUtilPlatform.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace kestrovanmixer::services
{

std::string PathToUtf8(const fs::path& path)
{
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path PathFromUtf8(std::string_view utf8)
{
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::optional<std::string>
detail::ReadAtMost(std::size_t maxBytes, std::uintmax_t expectedBytes,
                   const std::function<std::ptrdiff_t(char*, std::size_t)>& readSome)
{
  // One byte beyond the limit tells a file at the limit from a longer one.
  const std::size_t bufferLimit = maxBytes + 1;
  std::string content(static_cast<std::size_t>(std::min<std::uintmax_t>(expectedBytes, maxBytes)) + 1, '\0');
  std::size_t size = 0;
  for (;;)
  {
    if (size == content.size())
    {
      if (size == bufferLimit) return std::nullopt;
      content.resize(std::min(bufferLimit, 2 * size));
    }
    const std::ptrdiff_t n = readSome(content.data() + size, content.size() - size);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  content.resize(size);
  return content;
}

namespace
{

// The common tail of both writers: fill the side file and flush it, then rename it over the target
// and flush that, so that a crash or a power loss at any moment leaves the old file or the new one
// whole. The side file never outlives a failure.
bool ReplaceThroughSideFile(const fs::path& target, const fs::path& side, std::string_view contents)
{
  if (detail::WriteFlushed(side, contents) && detail::RenameFlushed(side, target)) return true;
  std::error_code ignored;
  fs::remove(side, ignored);
  return false;
}

void CreateParentFolders(const fs::path& target)
{
  // A failure shows up as the failed open of the side file.
  std::error_code ignored;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ignored);
}

} // namespace

bool WriteFileViaTemp(const fs::path& path, std::string_view contents)
{
  CreateParentFolders(path);
  std::uint32_t number = 0;
  try
  {
    std::random_device device;
    number = static_cast<std::uint32_t>(device());
  }
  catch (const std::exception&)
  {
    return false; // no random source: no name that is safe from other writers
  }
  fs::path temp = path;
  temp += ".tmp-" + std::to_string(number);
  return ReplaceThroughSideFile(path, temp, contents);
}

bool WriteFileViaPartial(const fs::path& path, std::string_view contents, std::string& error)
{
  CreateParentFolders(path);
  fs::path side = path;
  side += ".partial";
  if (ReplaceThroughSideFile(path, side, contents)) return true;
  error = "could not write " + PathToUtf8(path);
  return false;
}

bool RemoveFile(const fs::path& path, std::string& error)
{
  std::error_code ec;
  if (fs::remove(path, ec) && !ec) return true;
  error = "could not delete " + PathToUtf8(path.filename());
  return false;
}

std::vector<fs::path> ListFilesWithExtension(const fs::path& folder, std::string_view extension)
{
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(fs::status(folder, ec))) return files;
  fs::directory_iterator it(folder, ec);
  if (ec) return files;
  const fs::path wanted(extension);
  for (; it != fs::directory_iterator();)
  {
    const fs::path& entry = it->path();
    std::error_code statusError;
    if (fs::is_regular_file(fs::status(entry, statusError)) && entry.extension().native() == wanted.native())
      files.push_back(folder / entry.filename());
    it.increment(ec);
    if (ec) throw fs::filesystem_error("directory_iterator::operator++", folder, ec);
  }
  return files;
}

} // namespace kestrovanmixer::services
