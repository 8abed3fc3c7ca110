/*
 * On Linux, makes a new folder under the temporary folder and points XDG_DATA_HOME at it; a folder
 * already there throws.
 */
#include "tests/support/UserDataFolder.h"

#include <stdexcept>

namespace testsupport
{

void UserDataFolder::MakeAndName(const std::string& name)
{
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
  if (!std::filesystem::create_directory(folder)) throw std::runtime_error("the test's data folder exists");
  mPath = mRemoved = folder;
  mVariable = std::make_unique<ScopedEnv>("XDG_DATA_HOME", mPath.c_str());
}

} // namespace testsupport
