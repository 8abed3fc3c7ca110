/*
 * Sets up the test's own user data folder through the platform's MakeAndName and, when update
 * checks are off, places the maker's opt-out marker in it.
 */
#include "tests/support/UserDataFolder.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "services/UpdateCheck.h"

namespace testsupport
{

UserDataFolder::UserDataFolder(UpdateChecks checks)
{
  try
  {
    MakeAndName("km-test-" + std::to_string(std::random_device{}()));
    if (checks == UpdateChecks::Off)
    {
      const std::filesystem::path marker =
          kestrovanmixer::services::MakerDataFolder(mPath) / kestrovanmixer::services::kOptOutMarkerName;
      std::filesystem::create_directories(marker.parent_path());
      if (!std::ofstream(marker)) throw std::runtime_error("no opt-out marker in the test's data folder");
    }
  }
  catch (...)
  {
    // Anything made before a failure goes again, since the destructor does not run for a
    // constructor that throws.
    Remove();
    throw;
  }
}

UserDataFolder::~UserDataFolder()
{
  Remove();
}

void UserDataFolder::Remove()
{
  mVariable.reset();
  std::error_code ignored;
  if (!mRemoved.empty()) std::filesystem::remove_all(mRemoved, ignored);
}

} // namespace testsupport
