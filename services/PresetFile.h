#pragma once

// Text preset files: a header line, "name=" and "state=" (the plug-in's state chunk in base64).
// Everything here runs on the user-interface thread and takes no lock.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovanmixer::services
{

// How a product names and marks its presets; each product has one constant of it.
struct PresetDescriptor
{
  std::string_view extension;   // with its dot, such as ".qvpreset"
  std::string_view headerLine;  // the required first line of every preset file
  std::string_view folderName;  // the product's folder under the user's data folder
  std::string_view displayName; // the product name in the reader's messages
};

// One preset read from a file (or built into the product).
struct PresetEntry
{
  std::string name;                // UTF-8; the "name=" line, else the file's stem
  std::vector<std::uint8_t> state; // the decoded state chunk; never empty in an entry that read
  std::filesystem::path path;      // the file the entry was read from
};

// Preset files are small (a state chunk is a few hundred bytes); anything larger is not one of ours and is
// refused before it is read into memory.
inline constexpr std::uintmax_t kMaxPresetFileBytes = 1024 * 1024;

// A preset name as every part of the system keeps it, whatever it came from (a preset file, a host's
// state, typed text): each control character (below 0x20, and DEL) becomes a space, and spaces are cut
// from both ends. A name kept so is exactly the name that its file holds, so a save finds that file
// again. Empty for a name of blanks and control characters alone.
std::string CleanPresetName(std::string_view name);

// Reads the text of a preset file. On failure `error` names `fileName` and `entry` holds nothing usable.
// CR LF line ends read like LF; the name is cleaned (CleanPresetName).
bool ParsePresetText(const PresetDescriptor& descriptor, std::string_view text, PresetEntry& entry,
                     std::string& error, std::string_view fileName);

// Reads one preset file. Only a regular file (links followed) of at most kMaxPresetFileBytes is read;
// anything else fails with the "not a ... preset" text. A file without a name gets its stem, cleaned, as the
// name.
bool ReadPresetFile(const PresetDescriptor& descriptor, const std::filesystem::path& path, PresetEntry& entry,
                    std::string& error);

// Writes the preset under its cleaned name (CleanPresetName) to PresetSavePath of that name, replacing that
// file whole. On failure `error` is "could not write " and the path; when every file name that the preset
// could take holds something else, nothing is written and `error` says so.
bool WritePresetFile(const PresetDescriptor& descriptor, const std::filesystem::path& folder,
                     std::string_view name, std::span<const std::uint8_t> state, std::string& error);

// Reads every preset file of the folder; files that do not read are left out silently. Sorted by name as
// unsigned bytes, equal names by path, so that repeated scans give the same order. A missing folder gives an
// empty list; an error while stepping through the folder raises std::filesystem::filesystem_error.
std::vector<PresetEntry> ScanPresetFolder(const PresetDescriptor& descriptor,
                                          const std::filesystem::path& folder);

} // namespace kestrovanmixer::services
