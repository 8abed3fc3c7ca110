#pragma once
// Text helpers of the plug-in and its editor: tolerant UTF-8 decoding and editing steps, and number
// texts that never depend on the process locale (a host may set one whose decimal separator is a
// comma).

#include <string>
#include <string_view>
#include <vector>

namespace iplug
{

// What stands for the end of a text shortened to fit (U+2026).
inline constexpr char kEllipsis[] = "\xE2\x80\xA6";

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

// value with `decimals` digits after a point, "-0.0" written as "0.0"; "nan"/"inf" for non-finite.
std::string FormatFixed(double value, int decimals);
// Reads a finite decimal number ("." separator, optional sign and exponent) at the start of text
// after blanks; false when none. Trailing text is ignored.
bool ParseLeadingNumber(const char* text, double& value);

} // namespace iplug
