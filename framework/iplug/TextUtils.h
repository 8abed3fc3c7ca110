#pragma once
// Text helpers of the plug-in and its editor: tolerant UTF-8 decoding and editing steps, and number
// texts that never depend on the process locale (a host may set one whose decimal separator is a
// comma).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace iplug
{

// What stands for the end of a text shortened to fit (U+2026).
inline constexpr char kEllipsis[] = "\xE2\x80\xA6";
// The minus sign of signed texts (U+2212), which a typed number may carry as well.
inline constexpr char kMinusSign[] = "\xE2\x88\x92";

// The code points of a UTF-8 text. Bytes that do not start a well-formed sequence (stray
// continuation bytes, overlong forms, surrogates, values above U+10FFFF, and a sequence cut off by
// the end of the text) are skipped one by one, so a name cut inside a character shows the whole
// characters before the cut.
std::vector<char32_t> DecodeUtf8(std::string_view text);
// Appends the UTF-8 form of a code point (nothing for an invalid one).
void AppendUtf8(std::string& out, char32_t codepoint);
// The number of well-formed characters.
int CountUtf8Chars(std::string_view text);
// The byte offset of the character boundary before / after pos (0 and size at the ends).
size_t PrevUtf8Boundary(std::string_view text, size_t pos);
size_t NextUtf8Boundary(std::string_view text, size_t pos);

// White space of the C locale: space, tab, line feed, carriage return, vertical tab, form feed.
bool IsBlank(char c);

// value with `decimals` digits after a point, "-0.0" written as "0.0"; "nan"/"inf" for non-finite.
std::string FormatFixed(double value, int decimals);
// Reads a number as people write it, the one reading of a parameter's number texts wherever they come
// from (the editor or the host): blanks, an optional sign ("-", "+" or U+2212) and blanks after it,
// digits with an optional "." or "," and fraction digits; anything after it is ignored, and no
// exponent is read ("1e3" is 1). None when no digit stands where the number should be. Digits
// beyond a double's range read as an infinity of their sign, or as 0 when they are all fraction.
std::optional<double> ParseUserNumber(const char* text);

} // namespace iplug
