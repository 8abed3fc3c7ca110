// Cost of the preset folder's two whole-folder operations on a folder of 1,000 presets: listing it
// (every file read and parsed), and the save-path search that finds all 1,000 candidates taken by
// presets of other names.

#include "services/PresetFile.h"
#include "services/PresetFolder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace kestrovanmixer::services;

constexpr PresetDescriptor kDescriptor{".qvpreset", "Kestrovan-mixer preset 1", "Kestrovan-mixer",
                                       "Kestrovan-mixer"};
constexpr int kPresets = 1000;

// A folder of its own under the temporary folder, removed afterwards.
class BenchFolder
{
public:
  BenchFolder()
      : mPath(fs::temp_directory_path() / ("km-bench-presets-" + std::to_string(std::random_device{}())))
  {
    fs::create_directories(mPath);
  }
  ~BenchFolder()
  {
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const fs::path& Path() const { return mPath; }

private:
  fs::path mPath;
};

// About the size of the plug-in's state record.
const std::vector<std::uint8_t> kState(180, 0x5A);

void BM_ScanPresetFolder(benchmark::State& state)
{
  BenchFolder folder;
  std::string error;
  for (int n = 0; n < kPresets; ++n)
    WritePresetFile(kDescriptor, folder.Path(), "Preset " + std::to_string(n), kState, error);
  for (auto _ : state)
    benchmark::DoNotOptimize(ScanPresetFolder(kDescriptor, folder.Path()));
}
BENCHMARK(BM_ScanPresetFolder)->Unit(benchmark::kMillisecond);

void BM_PresetSavePathAllTaken(benchmark::State& state)
{
  BenchFolder folder;
  std::string error;
  // Presets named "Other 0" ... "Other 999" in Mix.qvpreset, Mix-1.qvpreset ... Mix-999.qvpreset.
  for (int n = 0; n < kPresets; ++n)
  {
    const std::string stem = n == 0 ? "Mix" : "Mix-" + std::to_string(n);
    WritePresetFile(kDescriptor, folder.Path(), "Other " + std::to_string(n), kState, error);
    fs::rename(folder.Path() / ("Other " + std::to_string(n) + ".qvpreset"),
               folder.Path() / (stem + ".qvpreset"));
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(PresetSavePath(kDescriptor, folder.Path(), "Mix"));
}
BENCHMARK(BM_PresetSavePathAllTaken)->Unit(benchmark::kMillisecond);

} // namespace
