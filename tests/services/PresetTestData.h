#pragma once

// What the preset tests write and read: the product's preset descriptor and a valid preset text.

#include "services/PresetFile.h"

#include <string>
#include <string_view>

namespace presettest
{

inline constexpr kestrovanmixer::services::PresetDescriptor kDescriptor{
    ".qvpreset", "Kestrovan-mixer preset 1", "Kestrovan-mixer", "Kestrovan-mixer"};

// A preset file's text with a valid state line ("QVS1" as stored, then one more byte).
inline std::string PresetText(std::string_view name)
{
  std::string text = "Kestrovan-mixer preset 1\nname=";
  text += name;
  text += "\nstate=MVNWUQE=\n";
  return text;
}

} // namespace presettest
