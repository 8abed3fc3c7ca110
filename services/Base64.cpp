/*
 * Converts between bytes and base64 text. Encoding packs each three bytes into a 24-bit group and
 * emits four 6-bit indices into the alphabet, padding a short final group. Decoding reverses this
 * through a compile-time table built from the same alphabet, so both directions always agree on
 * every character.
 */
#include "services/Base64.h"

#include <array>

namespace kestrovanmixer::services
{
namespace
{

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
// 0xFF can never be a real index, since the alphabet has only 64 entries (0 to 63).
constexpr std::uint8_t kInvalid = 0xFF;

// Reverse lookup: every byte outside the alphabet, "=" included, maps to kInvalid.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable()
{
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = MakeDecodeTable();

} // namespace

std::string EncodeBase64(std::span<const std::uint8_t> bytes)
{
  const std::size_t n = bytes.size();
  std::string text;
  // Reserves the exact output size: n = 4 gives 4 * (6 / 3) = 8 characters, two full groups of
  // four.
  text.reserve(4 * ((n + 2) / 3));
  for (std::size_t i = 0; i < n; i += 3)
  {
    const bool hasSecond = i + 1 < n;
    const bool hasThird = i + 2 < n;
    // Missing bytes count as zero, so a 1-byte tail still fills the top 8 bits and yields two real
    // characters followed by two pads.
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                (hasSecond ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (hasThird ? std::uint32_t{bytes[i + 2]} : 0);
    text.push_back(kAlphabet[(group >> 18) & 0x3F]);
    text.push_back(kAlphabet[(group >> 12) & 0x3F]);
    text.push_back(hasSecond ? kAlphabet[(group >> 6) & 0x3F] : kPad);
    text.push_back(hasThird ? kAlphabet[group & 0x3F] : kPad);
  }
  return text;
}

bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out)
{
  out.clear();
  // Any length that is not a multiple of 4 cannot be this strict padded form, so unpadded or
  // truncated text is rejected at once.
  if (text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 4)
  {
    // Padding is counted only in the last group; anywhere else "=" is an invalid character.
    std::size_t padding = 0;
    // A last group ending in "==" carries one byte and one ending in "=" carries two. An "="
    // standing alone in third place, as in "ab=c", is not counted here and fails the table lookup
    // instead.
    if (i + 4 == text.size() && text[i + 3] == kPad) padding = text[i + 2] == kPad ? 2 : 1;

    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k)
    {
      std::uint32_t value = 0;
      // Padded positions add zero bits instead of a lookup, which keeps every group aligned at 24
      // bits.
      if (k < 4 - padding)
      {
        value = kDecodeTable[static_cast<unsigned char>(text[i + k])];
        if (value == kInvalid) return false;
      }
      group = (group << 6) | value;
    }
    // Bits of a padded group beyond its last byte are ignored, as the format allows.
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return true;
}

} // namespace kestrovanmixer::services
