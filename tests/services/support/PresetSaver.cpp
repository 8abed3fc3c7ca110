// Saves one preset again and again, as a host process does while another process saves the same
// preset:
//   km_preset_saver <folder> <name> <writer letter> <saves> <start file>
// Starts once the start file exists, so that the savers run side by side. The exit status is the
// number of saves that reported a failure (at most 100); each failure's text goes to stderr.

#include "services/PresetFile.h"
#include "tests/services/PresetTestData.h"
#include "tests/services/support/SaveRace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
  if (argc != 6 || std::string(argv[3]).size() != 1) return 101;
  const std::filesystem::path folder = argv[1];
  const std::string name = argv[2];
  const char writer = argv[3][0];
  const int saves = std::stoi(argv[4]);
  const std::filesystem::path startFile = argv[5];

  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(startFile))
  {
    if (std::chrono::steady_clock::now() > giveUp) return 102;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  int failures = 0;
  for (int round = 0; round < saves; ++round)
  {
    std::string error;
    if (!kestrovanmixer::services::WritePresetFile(presettest::kDescriptor, folder, name,
                                                   saverace::State(writer, static_cast<std::uint32_t>(round)),
                                                   error))
    {
      ++failures;
      std::fprintf(stderr, "%s\n", error.c_str());
    }
  }
  return std::min(failures, 100);
}
