// Only web addresses reach the Windows shell.

#include <gtest/gtest.h>

#include "framework/platform/NativeWindow.h"

namespace
{
using iplug::platform::OpenURLInBrowser;

TEST(OpenURLInBrowserWin, OnlyWebAddressesReachTheShell)
{
  // Each case is refused: empty text, file paths and file: URLs, bare names, script URLs, a scheme
  // with no colon, and web addresses carrying CR LF, DEL or a non-ASCII byte.
  for (const char* url : {"", "file:///C:/Windows/System32/calc.exe", "C:\\Windows\\System32\\calc.exe",
                          "calc", "javascript:alert(1)", "HTTPS//example.com", "https://example.com/\r\nx",
                          "http://example.com/\x7F", "https://example.com/\xFF"})
    EXPECT_FALSE(OpenURLInBrowser(url)) << url;
  EXPECT_FALSE(OpenURLInBrowser(nullptr));
}

} // namespace
