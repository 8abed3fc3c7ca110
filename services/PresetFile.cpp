#include "services/PresetFile.h"

#include "services/Base64.h"
#include "services/FileUtil.h"
#include "services/PresetFolder.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace kestrovanmixer::services
{
namespace
{

std::string NotAPresetText(const PresetDescriptor& descriptor, std::string_view fileName)
{
  // The article goes by the name's first letter: "not a Kestrovan-mixer preset".
  const std::string_view name = descriptor.displayName;
  const bool vowel =
      !name.empty() && std::string_view("AEIOUaeiou").find(name.front()) != std::string_view::npos;
  std::string text = vowel ? "not an " : "not a ";
  text += name;
  text += " preset: ";
  text += fileName;
  return text;
}

// Takes the next line (without its LF and without one trailing CR) off the front of `rest`.
std::string_view TakeLine(std::string_view& rest)
{
  const std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

} // namespace

std::string CleanPresetName(std::string_view name)
{
  std::string clean(name);
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  const std::size_t first = clean.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

bool ParsePresetText(const PresetDescriptor& descriptor, std::string_view text, PresetEntry& entry,
                     std::string& error, std::string_view fileName)
{
  std::string_view rest = text;
  if (rest.empty() || TakeLine(rest) != descriptor.headerLine)
  {
    error = NotAPresetText(descriptor, fileName);
    return false;
  }

  entry = PresetEntry{};
  bool stateReadable = false;
  while (!rest.empty())
  {
    const std::string_view line = TakeLine(rest);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "name")
      entry.name = CleanPresetName(value);
    else if (key == "state") // the last state line decides
      stateReadable = DecodeBase64(value, entry.state) && !entry.state.empty();
  }

  if (!stateReadable)
  {
    error = "the preset has no readable state: ";
    error += fileName;
    return false;
  }
  return true;
}

bool ReadPresetFile(const PresetDescriptor& descriptor, const std::filesystem::path& path, PresetEntry& entry,
                    std::string& error)
{
  const std::string fileName = PathToUtf8(path.filename());
  // Only a regular file of at most the limit is read: a hostile "preset" that is a pipe or device
  // cannot block the user-interface thread.
  const std::optional<std::string> text = ReadSmallFile(path, kMaxPresetFileBytes);
  if (!text)
  {
    error = NotAPresetText(descriptor, fileName);
    return false;
  }
  if (!ParsePresetText(descriptor, *text, entry, error, fileName)) return false;
  if (entry.name.empty()) entry.name = CleanPresetName(PathToUtf8(path.stem()));
  entry.path = path;
  return true;
}

bool WritePresetFile(const PresetDescriptor& descriptor, const std::filesystem::path& folder,
                     std::string_view name, std::span<const std::uint8_t> state, std::string& error)
{
  // A line break in the name would end its line early; the clean name has none.
  const std::string cleanName = CleanPresetName(name);
  const std::optional<std::filesystem::path> path = PresetSavePath(descriptor, folder, cleanName);
  if (!path)
  {
    error = NoFreePresetFileText(descriptor, cleanName);
    return false;
  }

  std::string text(descriptor.headerLine);
  text += "\nname=";
  text += cleanName;
  text += "\nstate=";
  text += EncodeBase64(state);
  text += '\n';
  return WriteFileViaPartial(*path, text, error);
}

std::vector<PresetEntry> ScanPresetFolder(const PresetDescriptor& descriptor,
                                          const std::filesystem::path& folder)
{
  std::vector<PresetEntry> entries;
  for (const std::filesystem::path& path : ListFilesWithExtension(folder, descriptor.extension))
  {
    PresetEntry entry;
    std::string ignored;
    if (ReadPresetFile(descriptor, path, entry, ignored)) entries.push_back(std::move(entry));
  }
  // std::string orders by unsigned bytes; the path breaks ties so that every scan picks the same file.
  std::sort(entries.begin(), entries.end(),
            [](const PresetEntry& a, const PresetEntry& b)
            { return std::tie(a.name, a.path) < std::tie(b.name, b.path); });
  return entries;
}

} // namespace kestrovanmixer::services
