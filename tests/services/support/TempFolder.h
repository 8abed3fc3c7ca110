#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport
{

class TempFolder
{
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return mPath; }
  std::filesystem::path operator/(std::string_view name) const { return mPath / name; }
  // Writes a file of the folder (WriteBytes) and returns its path.
  std::filesystem::path Write(const std::filesystem::path& fileName, std::string_view contents) const;

private:
  std::filesystem::path mPath;
};

// Test helpers for small files: write bytes (creating folders) and read them back whole.
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& file);

} // namespace testsupport
