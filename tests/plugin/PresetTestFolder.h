#pragma once
// The user data folder a preset test works in, used by no other preset test at the same time, and left
// without the product's preset folder afterwards. On Linux a fresh folder of the test's own, named by
// XDG_DATA_HOME. On Windows the folder is the user's local application data, which no process can
// move for itself alone: the real one, taken under a lock that every test program shares.

#include <filesystem>

class PresetTestFolder
{
public:
  PresetTestFolder();
  ~PresetTestFolder();
  PresetTestFolder(const PresetTestFolder&) = delete;
  PresetTestFolder& operator=(const PresetTestFolder&) = delete;

  const std::filesystem::path& Path() const { return mPath; }

private:
  std::filesystem::path mPath;
  [[maybe_unused]] void* mLock = nullptr; // Windows: the shared lock
};
