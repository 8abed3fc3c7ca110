#pragma once
// Conversions between the UTF-16 texts of the VST3 interfaces and UTF-8.

#include <string>
#include <string_view>

#include "pluginterfaces/base/ftypes.h"

namespace kmhost
{

// The interfaces' UTF-16 text: char16_t units on Linux, wchar_t on Windows.
using String16 = std::basic_string<Steinberg::char16>;
using String16View = std::basic_string_view<Steinberg::char16>;

// A malformed sequence becomes U+FFFD; text stops at the first zero unit or after maxUnits units.
std::string ToUtf8(const Steinberg::char16* text, size_t maxUnits = String16::npos);
String16 ToUtf16(std::string_view utf8);

// Copies text into a fixed array of units (such as String128), cut to fit, always zero-terminated.
void CopyUtf16(String16View text, Steinberg::char16* out, size_t units);

} // namespace kmhost
