// The file utilities on what only Windows has: pipes and devices, which have names but no place in
// a folder.

#include "services/FileUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>

using namespace kestrovanmixer::services;

TEST(ReadSmallFile, PipesAndDevicesGiveNothingWithoutBlocking)
{
  // A pipe whose server never writes would block a read forever once it opened.
  const std::wstring name = L"\\\\.\\pipe\\km-services-" + std::to_wstring(std::random_device{}());
  const HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                           4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadSmallFile(name), std::nullopt);
  ::CloseHandle(server);

  EXPECT_EQ(ReadSmallFile(L"NUL"), std::nullopt);
}
