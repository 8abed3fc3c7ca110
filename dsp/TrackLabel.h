#pragma once

#include "dsp/GroupTable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrovanmixer::dsp
{

struct TrackColour
{
  bool hasColour = false;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// The label as it fits the slot: at most 47 bytes, never ending in a cut UTF-8 character.
std::string CutTrackLabel(std::string_view label);

// User-interface thread. Publishes the track's name and colour into `slot` when they differ
// from `publishedKey` (the instance's record of what it last published, empty at first).
// Returns true when the key changed. Does nothing for a negative slot.
bool PublishTrackLabel(GroupTable& table, int slot, std::string_view label, TrackColour colour,
                       std::string& publishedKey);

} // namespace kestrovanmixer::dsp
