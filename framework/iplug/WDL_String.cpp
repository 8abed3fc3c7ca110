/*
 * Copies text into the owned std::string within a byte limit, either from a buffer that need not
 * end in a zero byte or from printf-style formatting.
 */
#include "framework/iplug/WDL_String.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace iplug
{

void WDL_String::Set(const char* text, int maxBytes)
{
  if (!text || maxBytes <= 0)
  {
    mText.clear();
    return;
  }
  // memchr reads no further than maxBytes, so the source needs no zero byte within that span.
  const void* zero = std::memchr(text, 0, static_cast<size_t>(maxBytes));
  const size_t length =
      zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : static_cast<size_t>(maxBytes);
  mText.assign(text, length);
}

void WDL_String::SetFormatted(int maxBytes, const char* format, ...)
{
  if (maxBytes <= 0)
  {
    mText.clear();
    return;
  }
  std::string buffer(static_cast<size_t>(maxBytes), '\0');
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  // vsnprintf returns the full length it wanted: with maxBytes 4 and "hello" it returns 5, so the
  // text is cut to 3 bytes, "hel". A negative return gives an empty text.
  buffer.resize(written < 0 ? 0 : std::min(static_cast<size_t>(written), buffer.size() - 1));
  mText = std::move(buffer);
}

} // namespace iplug
