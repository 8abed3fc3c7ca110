#pragma once
// UTF-8 to and from the VST3 interfaces' UTF-16 strings.

#include <string>

#include "pluginterfaces/base/ftypes.h"

namespace iplug
{

// Writes text into a zero-terminated UTF-16 buffer of capacity units, cutting whole characters.
void Utf8ToUtf16(const char* text, Steinberg::char16* out, int capacity);
// Reads a zero-terminated UTF-16 string of at most maxUnits units; invalid units become U+FFFD.
std::string Utf16ToUtf8(const Steinberg::char16* text, int maxUnits);
// Copies text into a zero-terminated char field of capacity bytes, cutting at a character boundary.
void CopyToCharField(const char* text, char* out, int capacity);

} // namespace iplug
