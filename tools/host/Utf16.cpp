/*
 * Converts between UTF-16 units and UTF-8 bytes by way of whole code points. ToUtf8 joins
 * surrogate pairs and passes each code point to AppendUtf8; ToUtf16 decodes each UTF-8 sequence
 * and passes it to AppendUtf16. Both emit U+FFFD for anything they cannot decode instead of
 * failing. CopyUtf16 fills a fixed, zero-terminated array of units.
 */
#include "tools/host/Utf16.h"

#include <algorithm>

namespace kmhost
{
namespace
{

constexpr char32_t kReplacement = 0xFFFD;

// Callers pass only code points up to 0x10FFFF, so four bytes suffice. Example: U+00E9 gives
// 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t c)
{
  if (c < 0x80)
    out += static_cast<char>(c);
  else if (c < 0x800)
  {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  else if (c < 0x10000)
  {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(String16& out, char32_t c)
{
  if (c < 0x10000)
    out += static_cast<Steinberg::char16>(c);
  else
  {
    c -= 0x10000;
    // Example: U+1F600 minus 0x10000 is 0xF600; 0xF600>>10 = 0x3D gives 0xD83D, and 0xF600&0x3FF =
    // 0x200 gives 0xDE00.
    out += static_cast<Steinberg::char16>(0xD800 + (c >> 10));
    out += static_cast<Steinberg::char16>(0xDC00 + (c & 0x3FF));
  }
}

bool IsHighSurrogate(char32_t u)
{
  return u >= 0xD800 && u < 0xDC00;
}
bool IsLowSurrogate(char32_t u)
{
  return u >= 0xDC00 && u < 0xE000;
}

} // namespace

std::string ToUtf8(const Steinberg::char16* text, size_t maxUnits)
{
  std::string out;
  if (!text) return out;
  for (size_t i = 0; i < maxUnits && text[i] != 0; ++i)
  {
    char32_t u = text[i];
    // The i + 1 < maxUnits check keeps a pair from crossing the limit, so a high surrogate in the
    // last allowed unit becomes U+FFFD.
    if (IsHighSurrogate(u) && i + 1 < maxUnits && IsLowSurrogate(text[i + 1]))
    {
      // The inverse of AppendUtf16: 0xD83D, 0xDE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    else if (IsHighSurrogate(u) || IsLowSurrogate(u))
      u = kReplacement;
    AppendUtf8(out, u);
  }
  return out;
}

String16 ToUtf16(std::string_view utf8)
{
  String16 out;
  size_t i = 0;
  while (i < utf8.size())
  {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t c = 0;
    char32_t least = 0;
    // Stray continuation bytes 0x80 to 0xBF and leads 0xF8 to 0xFF take the else branch, one
    // U+FFFD per byte.
    if (lead < 0x80)
      c = lead;
    else if ((lead & 0xE0) == 0xC0)
      extra = 1, c = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
      extra = 2, c = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0)
      extra = 3, c = lead & 0x07, least = 0x10000;
    else
    {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    size_t used = 1;
    // A non-continuation byte ends the loop without being consumed, so it starts the next
    // sequence.
    for (; used <= static_cast<size_t>(extra) && i + used < utf8.size(); ++used)
    {
      const auto next = static_cast<unsigned char>(utf8[i + used]);
      if ((next & 0xC0) != 0x80) break;
      c = (c << 6) | (next & 0x3F);
    }
    // Example: "\xE2\x82" at the end of the text stops at used = 2, not 3, giving one U+FFFD for
    // both bytes.
    const bool complete = used == static_cast<size_t>(extra) + 1;
    // c < least rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates encoded in
    // UTF-8 are rejected too.
    if (!complete || c < least || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) c = kReplacement;
    AppendUtf16(out, c);
    i += used;
  }
  return out;
}

void CopyUtf16(String16View text, Steinberg::char16* out, size_t units)
{
  if (!out || units == 0) return;
  // units - 1 keeps room for the terminator.
  size_t n = std::min(text.size(), units - 1);
  // Never leave half of a surrogate pair at the cut.
  if (n > 0 && n < text.size() && IsHighSurrogate(text[n - 1])) --n;
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}

} // namespace kmhost
