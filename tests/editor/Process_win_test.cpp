// Starting programs on Windows without a command interpreter: every argument reaches the program as
// Windows splits a command line, whatever quotes, backslashes, spaces or shell syntax it holds; and
// only web addresses reach the shell.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/platform/NativeWindow.h"

#include <windows.h>

namespace
{
using iplug::platform::OpenURLInBrowser;
using iplug::platform::SpawnDetached;

std::string Utf8(const std::wstring& text)
{
  std::string out(static_cast<size_t>(text.size() * 4 + 1), '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()),
                                    nullptr, nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return out;
}

std::wstring Folder(const std::wstring& path)
{
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// The bytes of a file, or empty once about five seconds have passed without it.
std::string WaitForFile(const std::wstring& path)
{
  for (int i = 0; i < 500; ++i)
  {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE)
    {
      std::string bytes(static_cast<size_t>(GetFileSize(file, nullptr)), '\0');
      DWORD read = 0;
      ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
      CloseHandle(file);
      return bytes;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

TEST(SpawnDetachedWin, EveryArgumentArrivesWhole)
{
  // The helper, copied to a folder whose name has a space, so the program's own name needs quotes.
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder =
      std::wstring(temp) + L"km spawn " + std::to_wstring(GetCurrentProcessId()) + L"\\";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring program = folder + L"argv echo.exe";
  const std::wstring output = folder + L"args.txt";
  ASSERT_TRUE(CopyFileW((Folder(self) + L"km_argv_echo.exe").c_str(), program.c_str(), FALSE));

  const std::vector<std::string> args = {Utf8(program),
                                         Utf8(output),
                                         "plain",
                                         "two words",
                                         "",
                                         "a\"quote",
                                         "\"",
                                         "trailing\\",
                                         "trailing space\\",
                                         "back\\\\\"slashes",
                                         "\\\\server\\share\\",
                                         "& | < > ^ %PATH% !x! $(y) `z`",
                                         "tab\there",
                                         "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"};
  ASSERT_TRUE(SpawnDetached(args));
  std::string expected;
  for (const std::string& arg : args)
    expected += arg + '\0';
  EXPECT_EQ(WaitForFile(output), expected);

  DeleteFileW(output.c_str());
  DeleteFileW(program.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(SpawnDetachedWin, RefusesWhatCannotBeStartedOrPassedWhole)
{
  EXPECT_FALSE(SpawnDetached({}));
  EXPECT_FALSE(SpawnDetached({""}));
  EXPECT_FALSE(SpawnDetached({"km-no-such-program-anywhere"}));
  EXPECT_FALSE(SpawnDetached({"quote\"d.exe"}));
  // A NUL would cut the argument short; malformed UTF-8 has no UTF-16 form.
  EXPECT_FALSE(SpawnDetached({"cmd.exe", std::string("a\0b", 3)}));
  EXPECT_FALSE(SpawnDetached({"cmd.exe", "\xFF"}));
}

TEST(OpenURLInBrowserWin, OnlyWebAddressesReachTheShell)
{
  for (const char* url : {"", "file:///C:/Windows/System32/calc.exe", "C:\\Windows\\System32\\calc.exe",
                          "calc", "javascript:alert(1)", "HTTPS//example.com", "https://example.com/\r\nx",
                          "http://example.com/\x7F", "https://example.com/\xFF"})
    EXPECT_FALSE(OpenURLInBrowser(url)) << url;
  EXPECT_FALSE(OpenURLInBrowser(nullptr));
}

} // namespace
