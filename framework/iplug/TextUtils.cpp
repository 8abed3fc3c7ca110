/*
 * Decodes and encodes UTF-8 one code point at a time, moves byte offsets across character
 * boundaries, and formats and reads numbers without the process locale. DecodeOne checks a single
 * sequence, and DecodeUtf8 runs it over a text, skipping one byte wherever it fails;
 * CountUtf8Chars counts through that same decoding. The number functions build their own decimal
 * text and pass it to std::to_chars and std::from_chars.
 */
#include "framework/iplug/TextUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace iplug
{

namespace
{

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

const char* SkipBlanks(const char* p)
{
  while (IsBlank(*p))
    ++p;
  return p;
}

bool IsContinuation(unsigned char c)
{
  return (c & 0xC0) == 0x80;
}

// Decodes one well-formed sequence at text[pos]; returns its length, 0 when the byte there does not
// start one.
size_t DecodeOne(std::string_view text, size_t pos, char32_t& codepoint)
{
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80)
  {
    codepoint = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0)
  {
    length = 2;
    cp = lead & 0x1F;
    minimum = 0x80;
  }
  else if ((lead & 0xF0) == 0xE0)
  {
    length = 3;
    cp = lead & 0x0F;
    minimum = 0x800;
  }
  else if ((lead & 0xF8) == 0xF0)
  {
    length = 4;
    cp = lead & 0x07;
    minimum = 0x10000;
  }
  else
  {
    return 0;
  }
  // A sequence cut off by the end of the text fails here, before any byte past the end is read.
  if (pos + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
  {
    if (!IsContinuation(byte(i))) return 0;
    // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // This rejects overlong forms (C0 80 would give 0, below the 0x80 minimum), values above
  // U+10FFFF and UTF-16 surrogates.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  codepoint = cp;
  return length;
}

} // namespace

std::vector<char32_t> DecodeUtf8(std::string_view text)
{
  std::vector<char32_t> out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size())
  {
    char32_t cp = 0;
    const size_t length = DecodeOne(text, pos, cp);
    if (length == 0)
    {
      // Skipping a single byte lets decoding pick up again at the next lead byte, so 'a' followed
      // by a lone C3 yields just 'a'.
      ++pos;
      continue;
    }
    out.push_back(cp);
    pos += length;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp)
{
  if (cp < 0x80)
  {
    out += static_cast<char>(cp);
  }
  else if (cp < 0x800)
  {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  else if (cp < 0x10000)
  {
    // Surrogates get no UTF-8 form; code points above 0x10FFFF match no branch and append nothing.
    if (cp >= 0xD800 && cp <= 0xDFFF) return;
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  else if (cp <= 0x10FFFF)
  {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int CountUtf8Chars(std::string_view text)
{
  return static_cast<int>(DecodeUtf8(text).size());
}

size_t PrevUtf8Boundary(std::string_view text, size_t pos)
{
  if (pos == 0) return 0;
  // Clamps pos to the text, then walks back over continuation bytes: in 61 C3 A9, starting from
  // pos 3 it stops at the lead byte, offset 1.
  pos = std::min(pos, text.size()) - 1;
  while (pos > 0 && IsContinuation(static_cast<unsigned char>(text[pos])))
    --pos;
  return pos;
}

size_t NextUtf8Boundary(std::string_view text, size_t pos)
{
  if (pos >= text.size()) return text.size();
  ++pos;
  // Starting from offset 1 in 61 C3 A9, it steps to 2, skips the continuation byte A9 and returns
  // 3.
  while (pos < text.size() && IsContinuation(static_cast<unsigned char>(text[pos])))
    ++pos;
  return pos;
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string FormatFixed(double value, int decimals)
{
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, std::max(0, decimals));
  // The result is empty when the digits do not fit the 64-byte buffer.
  if (result.ec != std::errc()) return "";
  std::string text(buffer, result.ptr);
  // -0.001 with 2 decimals prints "-0.00"; when only the minus, zeros and the point remain, the
  // sign is dropped to give "0.00".
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::optional<double> ParseUserNumber(const char* text)
{
  if (!text) return std::nullopt;
  const char* p = SkipBlanks(text);
  bool negative = false;
  if (*p == '-' || *p == '+')
  {
    negative = *p == '-';
    ++p;
  }
  else if (std::strncmp(p, kMinusSign, 3) == 0)
  {
    // The three-byte minus sign counts the same as '-'.
    negative = true;
    p += 3;
  }
  p = SkipBlanks(p);

  // The digits are gathered into a plain decimal text and converted once, exactly (the nearest
  // double): a half step such as 6.15 then snaps the same way whoever typed it.
  std::string decimal = negative ? "-" : "";
  bool anyDigit = false;
  bool wholePart = false; // a digit other than 0 before the separator
  for (; IsDigit(*p); ++p)
  {
    decimal += *p;
    anyDigit = true;
    wholePart = wholePart || *p != '0';
  }
  // A separator counts only when another character follows it; a '.' or a ',' both become '.',
  // which from_chars reads the same under any locale.
  if ((*p == '.' || *p == ',') && p[1] != '\0')
  {
    decimal += '.';
    for (++p; IsDigit(*p); ++p)
    {
      decimal += *p;
      anyDigit = true;
    }
  }
  // With no digit at all, as in "-" or "abc", the result is none.
  if (!anyDigit) return std::nullopt;
  double value = 0.0;
  if (std::from_chars(decimal.data(), decimal.data() + decimal.size(), value).ec ==
      std::errc::result_out_of_range)
  {
    // Too many digits for a double: beyond any range, or too small to be anything but zero.
    value = wholePart ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  return value;
}

} // namespace iplug
