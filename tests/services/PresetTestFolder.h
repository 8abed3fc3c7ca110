#pragma once

// A fresh, empty folder for one preset test, removed with everything in it afterwards.

#include "services/PresetFile.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace presettest
{

inline constexpr kestrovanmixer::services::PresetDescriptor kDescriptor{
    ".qvpreset", "Kestrovan-mixer preset 1", "Kestrovan-mixer", "Kestrovan-mixer"};

// A preset file's text with a valid state line ("QVS1" as stored, then one more byte).
inline std::string PresetText(std::string_view name)
{
  std::string text = "Kestrovan-mixer preset 1\nname=";
  text += name;
  text += "\nstate=MVNWUQE=\n";
  return text;
}

class TempFolder
{
public:
  TempFolder()
      : mPath(std::filesystem::temp_directory_path() /
              ("km-presets-" + std::to_string(std::random_device{}())))
  {
    std::filesystem::create_directories(mPath);
  }
  ~TempFolder()
  {
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return mPath; }

  std::filesystem::path Write(const std::filesystem::path& fileName, std::string_view contents) const
  {
    const std::filesystem::path path = mPath / fileName;
    std::ofstream(path, std::ios::binary)
        .write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return path;
  }

private:
  std::filesystem::path mPath;
};

} // namespace presettest
