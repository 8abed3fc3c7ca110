#pragma once
// The accent colours the settings menu offers, by the index that the state keeps. "DAW color" follows
// the track's colour, and a new instance takes it; its row here stands in when the host offers none.

#include <iterator>

namespace kestrovanmixer::plugin
{

struct AccentColor
{
  const char* name;
  int red, green, blue;
};

// An accent colour as the editor draws it: opacity, red, green and blue, each 0 to 255.
struct AccentArgb
{
  int alpha, red, green, blue;
  bool operator==(const AccentArgb&) const = default;
};

inline constexpr AccentColor kAccentColors[] = {
    {"Green", 21, 232, 121}, {"Red", 233, 21, 90},    {"Orange", 255, 122, 0},
    {"Blue", 0, 184, 255},   {"Purple", 134, 0, 255}, {"DAW color", 21, 232, 121},
};
inline constexpr int kAccentCount = static_cast<int>(std::size(kAccentColors));
inline constexpr int kDawColorAccent = 5;

// An index that is not in the table (from a state, a menu) stands for "Green".
constexpr int AccentIndexInTable(int index)
{
  return index >= 0 && index < kAccentCount ? index : 0;
}

} // namespace kestrovanmixer::plugin
