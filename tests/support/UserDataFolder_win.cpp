#include "tests/support/UserDataFolder.h"

#include <shlobj.h>
#include <windows.h>

#include <stdexcept>

namespace testsupport
{

namespace
{

std::filesystem::path KnownFolder(const KNOWNFOLDERID& id)
{
  wchar_t* folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder))) path = folder;
  ::CoTaskMemFree(folder);
  return path;
}

} // namespace

void UserDataFolder::MakeAndName(const std::string& name)
{
  // Wine finds the user's profile below the profiles folder by the user's name, which WINEUSERNAME
  // gives; the profile's folders must exist to be found.
  const std::filesystem::path profiles = KnownFolder(FOLDERID_UserProfiles);
  if (profiles.empty()) throw std::runtime_error("no profiles folder");
  if (!std::filesystem::create_directory(profiles / name))
    throw std::runtime_error("the test's profile exists");
  mRemoved = profiles / name;
  const std::filesystem::path local = mRemoved / "AppData" / "Local";
  std::filesystem::create_directories(local);
  mVariable = std::make_unique<ScopedEnv>("WINEUSERNAME", name.c_str());
  // Named as the product will see it (the letter case of the profiles folder may differ).
  mPath = KnownFolder(FOLDERID_LocalAppData);
  std::error_code ec;
  if (!std::filesystem::equivalent(mPath, local, ec))
    throw std::runtime_error("the local application data folder does not follow WINEUSERNAME");
}

} // namespace testsupport
