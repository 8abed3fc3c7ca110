#pragma once
// The framework's small owned UTF-8 string: a std::string with the calls the plug-in code uses.

#include <cstdarg>
#include <string>

namespace iplug
{

class WDL_String
{
public:
  WDL_String() = default;
  WDL_String(const char* text) { Set(text); }

  void Set(const char* text) { mText = text ? text : ""; }
  // Sets at most maxBytes bytes of text (cut at a zero byte first).
  void Set(const char* text, int maxBytes);
  void Append(const char* text) { mText += text ? text : ""; }
  // printf-style; the result is cut to maxBytes - 1 bytes like snprintf into a buffer of maxBytes.
  void SetFormatted(int maxBytes, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void Clear() { mText.clear(); }

  const char* Get() const { return mText.c_str(); }
  int GetLength() const { return static_cast<int>(mText.size()); }
  const std::string& Str() const { return mText; }

  bool operator==(const WDL_String& other) const { return mText == other.mText; }

private:
  std::string mText;
};

} // namespace iplug
