#pragma once
// Conversions between the UTF-16 texts of the VST3 interfaces and UTF-8.

#include <string>
#include <string_view>

#include "pluginterfaces/base/ftypes.h"

namespace kmhost
{

// A malformed sequence becomes U+FFFD; text stops at the first zero unit or after maxUnits units.
std::string ToUtf8(const Steinberg::char16* text, size_t maxUnits = std::u16string::npos);
std::u16string ToUtf16(std::string_view utf8);

// Copies text into a fixed array of units (such as String128), cut to fit, always zero-terminated.
void CopyUtf16(std::u16string_view text, Steinberg::char16* out, size_t units);

} // namespace kmhost
