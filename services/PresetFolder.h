#pragma once

// Where user presets live and which file a preset name is saved to. File names follow the strictest common
// rules (no Windows-reserved characters or device names) on every platform so that preset files can be
// shared. User-interface thread; no locks.

#include "services/PresetFile.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovanmixer::services
{

// The per-user preset folder: the user's data folder (UTF-8, as the framework gives it), then the product's
// folder name, then "Presets". Nothing when the data folder is unknown (empty) or relative: presets are then
// neither listed nor saved, rather than kept relative to the host's working folder. Nothing is created here:
// the first write creates the folder.
std::optional<std::filesystem::path> UserPresetFolder(const PresetDescriptor& descriptor,
                                                      std::string_view userDataFolderUtf8);

// The folder joined with a safe file name for the preset name: reserved characters and control bytes become
// "-", the name is cut to 80 bytes on a character boundary, spaces and dots are trimmed from both ends, and
// an empty result becomes `fallbackStem`. A name whose part before the first dot is a Windows device name
// ("CON", "aux.mix", "lpt1") gets a "-" at the end of that part ("CON-", "aux-.mix").
std::filesystem::path PresetFilePath(const std::filesystem::path& folder, std::string_view name,
                                     std::string_view extension, std::string_view fallbackStem);

// Whether a save of the name may write to the candidate file: nothing is there, or a preset of exactly this
// name, which the save then replaces.
using SaveCandidateTest = std::function<bool(const std::filesystem::path& candidate)>;

// The file a save of `name` writes: the first of "<stem><ext>", "<stem>-1<ext>" ... "<stem>-999<ext>" that is
// free or already holds a preset of exactly this name; nothing when every one of them holds something else
// (a save then must not replace another preset's file).
std::optional<std::filesystem::path> PresetSavePath(const PresetDescriptor& descriptor,
                                                    const std::filesystem::path& folder,
                                                    std::string_view name);
// The same search with the test of each candidate given (tests put a file system of their own behind it).
std::optional<std::filesystem::path> PresetSavePath(const PresetDescriptor& descriptor,
                                                    const std::filesystem::path& folder,
                                                    std::string_view name, const SaveCandidateTest& mayWrite);

// Why a save of `name` found no file: the candidates' names, first and last, for the user (never the folder).
std::string NoFreePresetFileText(const PresetDescriptor& descriptor, std::string_view name);

} // namespace kestrovanmixer::services
