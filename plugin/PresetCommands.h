#pragma once
// The product's presets as the editor's preset bar reaches them. The commands themselves are members
// of KestrovanMixer (PresetCommands.cpp); the functions here are the bodies of the bar's callbacks
// that are more than a call of one member. User-interface thread.

#include <string>
#include <vector>

#include "services/PresetFile.h"

namespace kestrovanmixer::plugin
{

class KestrovanMixer;

inline constexpr kestrovanmixer::services::PresetDescriptor kPresetDescriptor{
    ".qvpreset", "Kestrovan-mixer preset 1", "Kestrovan-mixer", "Kestrovan-mixer"};

// The presets built into the product, sorted by name: this product ships none.
const std::vector<kestrovanmixer::services::PresetEntry>& FactoryPresets();
std::vector<std::string> FactoryPresetNames();

// The user presets' names in list order.
std::vector<std::string> ListUserPresetNames(const KestrovanMixer& plug);
// Load or delete the first user preset of exactly this name; nothing when there is none.
void LoadUserPresetByName(KestrovanMixer& plug, const std::string& name);
void DeletePresetByName(KestrovanMixer& plug, const std::string& name);
// Saves the name, cleaned (CleanPresetName), at once when it is the current user preset's or its file
// would be new; otherwise leaves the save to the next idle tick, which asks before replacing the file.
void SavePresetAs(KestrovanMixer& plug, const std::string& name);

} // namespace kestrovanmixer::plugin
