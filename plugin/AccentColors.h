#pragma once
// The accent colours of the settings menu, indexed by the plug-in's accent index.

struct AccentColor
{
  const char* name;
  int red, green, blue;
};

// "DAW color" follows the track's colour; its row here is the fall-back when the host offers none.
inline constexpr AccentColor kAccentColors[6] = {
    {"Green", 21, 232, 121}, {"Red", 233, 21, 90},    {"Orange", 255, 122, 0},
    {"Blue", 0, 184, 255},   {"Purple", 134, 0, 255}, {"DAW color", 21, 232, 121},
};
inline constexpr int kDawColorIndex = 5;
