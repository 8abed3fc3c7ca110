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

// Each writer draws fresh names until one is free; a name is taken only by a rare coincidence, or
// by what a crash left behind.
constexpr int kSideFileAttempts = 16;

// A fresh number from the system's random source for each side file; nothing without one.
std::optional<std::uint32_t> FreshNumber()
{
  try
  {
    std::random_device device;
    return static_cast<std::uint32_t>(device());
  }
  catch (const std::exception&)
  {
    return std::nullopt;
  }
}

// Both writers: fill a side file of this call's own ("<target><infix><number>", created only when
// that name is free, so that no two writers in any process ever share one) and flush it, then
// rename it over the target, so that a reader, a crash or a power loss at any moment meets the old
// file or the new one whole. The side file never outlives a failure.
bool ReplaceThroughNewSideFile(const fs::path& target, std::string_view infix, std::string_view contents)
{
  // A missing folder shows up as a side file that cannot be created.
  std::error_code ignored;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ignored);
  for (int attempt = 0; attempt < kSideFileAttempts; ++attempt)
  {
    const std::optional<std::uint32_t> number = FreshNumber();
    if (!number) return false; // no name that is safe from other writers
    fs::path side = target;
    side += std::string(infix) + std::to_string(*number);
    const detail::NewFile written = detail::WriteNewFileFlushed(side, contents);
    if (written == detail::NewFile::nameTaken) continue;
    if (written == detail::NewFile::failed) return false;
    if (detail::RenameFlushed(side, target)) return true;
    fs::remove(side, ignored);
    return false;
  }
  return false;
}

} // namespace

bool WriteFileViaTemp(const fs::path& path, std::string_view contents)
{
  return ReplaceThroughNewSideFile(path, ".tmp-", contents);
}

bool WriteFileViaPartial(const fs::path& path, std::string_view contents, std::string& error)
{
  if (ReplaceThroughNewSideFile(path, ".partial-", contents)) return true;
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
