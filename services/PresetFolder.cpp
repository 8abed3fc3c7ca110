#include "services/PresetFolder.h"

#include "services/FileUtil.h"

#include <string>

namespace kestrovanmixer::services
{
namespace
{

constexpr std::size_t kMaxStemBytes = 80;
constexpr char kReplacement = '-';
constexpr std::string_view kPresetsFolder = "Presets";
constexpr std::string_view kFallbackStem = "Preset";
constexpr int kHighestCandidate = 999;

// Characters that Windows refuses in file names; refused everywhere so that preset files travel.
constexpr std::string_view kReservedCharacters = "/\\:*?\"<>|";

bool IsUtf8Continuation(char byte)
{
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

char AsciiUpper(char c)
{
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Windows names a device by any file name whose part before the first dot, without the spaces that end
// it, is one of these in any letter case: "con", "Aux.mix", "lpt1 .txt". The ports count their digits
// 1 to 9 and the superscript digits one to three (U+00B9, U+00B2, U+00B3).
bool IsDeviceName(std::string_view base)
{
  std::string upper(base);
  for (char& c : upper)
    c = AsciiUpper(c);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  const std::string_view digit = std::string_view(upper).substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// A "-" after the device name keeps the file a file ("aux.mix" becomes "aux-.mix").
void UnnameDevice(std::string& stem)
{
  const std::string_view beforeDot = std::string_view(stem).substr(0, stem.find('.'));
  const std::size_t end = beforeDot.find_last_not_of(' ') + 1; // npos + 1 is 0
  if (IsDeviceName(beforeDot.substr(0, end))) stem.insert(end, 1, kReplacement);
}

std::string PresetFileStem(std::string_view name, std::string_view fallbackStem)
{
  std::string stem(name);
  for (char& c : stem)
  {
    if (static_cast<unsigned char>(c) < 0x20 || kReservedCharacters.find(c) != std::string_view::npos)
      c = kReplacement;
  }

  // Cut on a character boundary: a multi-byte character that straddles the limit is dropped whole.
  if (stem.size() > kMaxStemBytes)
  {
    std::size_t cut = kMaxStemBytes;
    while (cut > 0 && IsUtf8Continuation(stem[cut]))
      --cut;
    stem.resize(cut);
  }

  const std::size_t first = stem.find_first_not_of(" .");
  if (first == std::string::npos) return std::string(fallbackStem);
  stem = stem.substr(first, stem.find_last_not_of(" .") - first + 1);

  UnnameDevice(stem);
  return stem;
}

bool CandidateIsFree(const std::filesystem::path& candidate)
{
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(candidate, ec);
  // A status that cannot be read counts as free: the write that follows reports any real problem.
  return ec || !std::filesystem::exists(status);
}

// Candidate n of a save: "<stem><ext>" for 0, else "<stem>-<n><ext>".
std::string CandidateFileName(const PresetDescriptor& descriptor, const std::string& stem, int n)
{
  std::string fileName = stem;
  if (n > 0) fileName += kReplacement + std::to_string(n);
  fileName += descriptor.extension;
  return fileName;
}

} // namespace

std::optional<std::filesystem::path> UserPresetFolder(const PresetDescriptor& descriptor,
                                                      std::string_view userDataFolderUtf8)
{
  const std::filesystem::path userDataFolder = PathFromUtf8(userDataFolderUtf8);
  if (!userDataFolder.is_absolute()) return std::nullopt;
  return userDataFolder / PathFromUtf8(descriptor.folderName) / PathFromUtf8(kPresetsFolder);
}

std::filesystem::path PresetFilePath(const std::filesystem::path& folder, std::string_view name,
                                     std::string_view extension, std::string_view fallbackStem)
{
  return folder / PathFromUtf8(PresetFileStem(name, fallbackStem) + std::string(extension));
}

std::optional<std::filesystem::path>
PresetSavePath(const PresetDescriptor& descriptor, const std::filesystem::path& folder, std::string_view name)
{
  return PresetSavePath(descriptor, folder, name,
                        [&](const std::filesystem::path& candidate)
                        {
                          if (CandidateIsFree(candidate)) return true;
                          // Taken, unless it already holds a preset of exactly this name.
                          PresetEntry entry;
                          std::string ignored;
                          return ReadPresetFile(descriptor, candidate, entry, ignored) && entry.name == name;
                        });
}

std::optional<std::filesystem::path> PresetSavePath(const PresetDescriptor& descriptor,
                                                    const std::filesystem::path& folder,
                                                    std::string_view name, const SaveCandidateTest& mayWrite)
{
  const std::string stem = PresetFileStem(name, kFallbackStem);
  for (int n = 0; n <= kHighestCandidate; ++n)
  {
    const std::filesystem::path candidate = folder / PathFromUtf8(CandidateFileName(descriptor, stem, n));
    if (mayWrite(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string NoFreePresetFileText(const PresetDescriptor& descriptor, std::string_view name)
{
  const std::string stem = PresetFileStem(name, kFallbackStem);
  return "every file name from " + CandidateFileName(descriptor, stem, 0) + " to " +
         CandidateFileName(descriptor, stem, kHighestCandidate) + " is already taken";
}

} // namespace kestrovanmixer::services
