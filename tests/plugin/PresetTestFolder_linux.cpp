/*
 * Makes a fresh temporary folder named with a random number, points XDG_DATA_HOME at it, and on
 * destruction deletes it and unsets the variable.
 */
#include <random>
#include <string>

#include "tests/plugin/PresetTestFolder.h"
#include "tests/support/Environment.h"

PresetTestFolder::PresetTestFolder()
    : mPath(std::filesystem::temp_directory_path() /
            ("km-plugin-presets-" + std::to_string(std::random_device{}())))
{
  std::filesystem::create_directories(mPath);
  testsupport::SetEnv("XDG_DATA_HOME", mPath.c_str());
}

PresetTestFolder::~PresetTestFolder()
{
  std::error_code ec;
  std::filesystem::remove_all(mPath, ec);
  testsupport::UnsetEnv("XDG_DATA_HOME");
}
