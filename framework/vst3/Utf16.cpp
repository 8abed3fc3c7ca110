/*
 * Converts between UTF-8 and the UTF-16 char16 strings of the VST3 interfaces, and copies UTF-8
 * into fixed char fields. Each writer zero-terminates within its capacity and never splits a
 * character. DecodeUtf8 feeds Utf8ToUtf16, and Utf16ToUtf8 encodes through AppendUtf8.
 */
#include "framework/vst3/Utf16.h"

#include "framework/iplug/TextUtils.h"

#include <cstring>

namespace iplug
{
namespace
{

// Decodes one UTF-8 character; invalid or truncated sequences give U+FFFD and consume one byte.
char32_t DecodeUtf8(const unsigned char*& p)
{
  const unsigned char c = *p++;
  if (c < 0x80) return c;
  int extra = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0)
  {
    extra = 1;
    cp = c & 0x1F;
  }
  else if ((c & 0xF0) == 0xE0)
  {
    extra = 2;
    cp = c & 0x0F;
  }
  else if ((c & 0xF8) == 0xF0)
  {
    extra = 3;
    cp = c & 0x07;
  }
  else
    return 0xFFFD;
  const unsigned char* q = p;
  for (int i = 0; i < extra; ++i, ++q)
  {
    // A zero terminator fails this test, so a truncated sequence stops here without reading past
    // the string.
    if ((*q & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (*q & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (C0 80 decodes to 0, which is below 0x80), surrogates, and values
  // beyond U+10FFFF.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  // The pointer advances past the continuation bytes only on success; a bad lead byte consumes
  // just itself.
  p = q;
  return cp;
}

} // namespace

void Utf8ToUtf16(const char* text, Steinberg::char16* out, int capacity)
{
  if (!out || capacity <= 0) return;
  int n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*p)
  {
    const char32_t cp = DecodeUtf8(p);
    const int units = cp >= 0x10000 ? 2 : 1;
    // One unit is kept for the terminator. With capacity 3, "a" followed by U+1F600 stops after
    // "a", because 1+2 > 2.
    if (n + units > capacity - 1) break;
    if (units == 2)
    {
      // For U+1F600: 0x1F600 - 0x10000 = 0xF600, giving 0xD83D as the high unit and 0xDE00 as the
      // low unit.
      out[n++] = static_cast<Steinberg::char16>(0xD800 + ((cp - 0x10000) >> 10));
      out[n++] = static_cast<Steinberg::char16>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    else
      out[n++] = static_cast<Steinberg::char16>(cp);
  }
  out[n] = 0;
}

std::string Utf16ToUtf8(const Steinberg::char16* text, int maxUnits)
{
  std::string out;
  if (!text) return out;
  for (int i = 0; i < maxUnits && text[i]; ++i)
  {
    char32_t cp = static_cast<char16_t>(text[i]);
    // A pair is joined only when its low half lies within maxUnits. Any other surrogate becomes
    // U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char16_t>(text[++i]) - 0xDC00);
    else if (cp >= 0xD800 && cp <= 0xDFFF)
      cp = 0xFFFD;
    AppendUtf8(out, cp);
  }
  return out;
}

void CopyToCharField(const char* text, char* out, int capacity)
{
  if (!out || capacity <= 0) return;
  // The whole field is zeroed, so no stale bytes remain after the terminator.
  std::memset(out, 0, static_cast<size_t>(capacity));
  const char* src = text ? text : "";
  size_t n = std::strlen(src);
  if (n > static_cast<size_t>(capacity - 1))
  {
    n = static_cast<size_t>(capacity - 1);
    // Do not leave half a character at the end.
    while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
      --n;
  }
  std::memcpy(out, src, n);
}

} // namespace iplug
