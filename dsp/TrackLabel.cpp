/*
 * Trims a track label to fit a group slot's name field without splitting a UTF-8 character, then
 * publishes name and colour into that slot only when their text key differs from the caller's
 * publishedKey. CutTrackLabel supplies the name that PublishTrackLabel both keys and stores, and
 * publishedKey is the only state the two calls carry between invocations.
 */
#include "dsp/TrackLabel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kestrovanmixer::dsp
{

namespace
{

bool IsContinuationByte(char c) noexcept
{
  // A UTF-8 continuation byte has the bit pattern 10xxxxxx; the mask keeps only the top two bits.
  return (static_cast<unsigned char>(c) & 0xc0u) == 0x80u;
}

} // namespace

std::string CutTrackLabel(std::string_view label)
{
  // The text ends at its first zero byte, as a C string would.
  label = label.substr(0, label.find('\0'));
  std::size_t n = std::min<std::size_t>(label.size(), kLabelNameBytes - 1);
  // After a cut, label[n] is the first byte dropped; while it continues a character, stepping back
  // drops that character's lead bytes too, so a three-byte character cut after its second byte
  // loses both kept bytes.
  if (n < label.size())
    while (n > 0 && IsContinuationByte(label[n]))
      --n;
  return std::string(label.substr(0, n));
}

bool PublishTrackLabel(GroupTable& table, int slot, std::string_view label, TrackColour colour,
                       std::string& publishedKey)
{
  if (slot < 0) return false;
  // Zeroing an uncoloured track's components keeps leftover RGB values out of the key.
  if (!colour.hasColour) colour = TrackColour{};
  const std::string name = CutTrackLabel(label);
  char key[96];
  std::snprintf(key, sizeof key, "%s|%d|%d|%d|%d", name.c_str(), colour.hasColour ? 1 : 0, colour.red,
                colour.green, colour.blue);
  // An unchanged key writes nothing.
  if (publishedKey == key) return false;
  publishedKey = key;
  // The key is recorded even for a slot outside the table, so the change is reported but never
  // retried there.
  if (!GroupTable::IsSlotIndex(slot)) return true;

  TrackLabelBlock block;
  std::memcpy(block.name.data(), name.data(), name.size());
  // Packed as flag | red << 16 | green << 8 | blue: red 255, green 128, blue 0 gives 0xFF8000 plus
  // the flag.
  block.colour = (colour.hasColour ? kLabelHasColour : 0u) | (uint32_t{colour.red} << 16) |
                 (uint32_t{colour.green} << 8) | uint32_t{colour.blue};
  table.slots[slot].WriteLabelBlock(block);
  return true;
}

} // namespace kestrovanmixer::dsp
