#pragma once
// A user data folder of the test's own, where the product looks for it (AppSupportPath), so that
// tests running side by side never share one: on Linux a fresh folder named by XDG_DATA_HOME; on
// Windows, whose folder follows the user's profile and no variable, the local application data of a
// fresh Wine user (WINEUSERNAME names it; the Windows tests run under Wine). Update checks are off in
// it unless the test asks for them. Afterwards the folder goes and the environment is as before.

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/Environment.h"

namespace testsupport
{

class UserDataFolder
{
public:
  enum class UpdateChecks
  {
    Off, // the maker's opt-out marker is in place
    On,
  };

  explicit UserDataFolder(UpdateChecks checks = UpdateChecks::Off);
  ~UserDataFolder();
  UserDataFolder(const UserDataFolder&) = delete;
  UserDataFolder& operator=(const UserDataFolder&) = delete;

  // The folder AppSupportPath gives while this object lives.
  const std::filesystem::path& Path() const { return mPath; }

private:
  // Makes the folder and names it for the product (UserDataFolder_linux.cpp, UserDataFolder_win.cpp).
  void MakeAndName(const std::string& name);
  void Remove();

  std::filesystem::path mPath;
  std::filesystem::path mRemoved;       // what goes afterwards: the folder, or on Windows the profile
  std::unique_ptr<ScopedEnv> mVariable; // the variable that names it
};

} // namespace testsupport
