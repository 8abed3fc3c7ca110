#include <windows.h>

#include <stdexcept>
#include <string>

#include "framework/iplug/AppSupportPath.h"
#include "tests/plugin/PresetTestFolder.h"

namespace
{

// What a test may have left there: the product's preset folder, or a file in its place.
void RemoveProductFolder(const std::filesystem::path& dataFolder)
{
  std::error_code ec;
  std::filesystem::remove_all(dataFolder / "Kestrovan-mixer", ec);
}

} // namespace

PresetTestFolder::PresetTestFolder()
{
  mLock = CreateMutexW(nullptr, FALSE, L"Local\\KestrovanMixerPresetTests");
  // An abandoned lock (a test that crashed) is taken over as it is.
  if (!mLock || WaitForSingleObject(mLock, INFINITE) == WAIT_FAILED)
    throw std::runtime_error("no lock for the preset tests");
  WDL_String folder;
  iplug::AppSupportPath(folder, false);
  const std::string utf8 = folder.Get();
  if (utf8.empty()) throw std::runtime_error("no user data folder");
  mPath = std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  RemoveProductFolder(mPath);
}

PresetTestFolder::~PresetTestFolder()
{
  RemoveProductFolder(mPath);
  ReleaseMutex(mLock);
  CloseHandle(mLock);
}
