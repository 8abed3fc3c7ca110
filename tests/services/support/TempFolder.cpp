/*
 * Gives each test a fresh folder under the system's temporary folder, removed with its contents on
 * destruction, and writes and reads whole files in it as raw bytes.
 */
#include "tests/services/support/TempFolder.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace testsupport
{

TempFolder::TempFolder()
{
  // A fresh random name until one is free: create_directory reports whether it made the folder, so
  // two programs never share one.
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    mPath = base / ("km-services-" + std::to_string(random()));
    if (std::filesystem::create_directory(mPath)) return;
  }
  throw std::runtime_error("no free temporary folder");
}

TempFolder::~TempFolder()
{
  // The error_code form reports failure instead of throwing, so a destructor that cannot remove
  // everything does not throw.
  std::error_code ignored;
  std::filesystem::remove_all(mPath, ignored);
}

std::filesystem::path TempFolder::Write(const std::filesystem::path& fileName,
                                        std::string_view contents) const
{
  const std::filesystem::path path = mPath / fileName;
  WriteBytes(path, contents);
  return path;
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes)
{
  // Missing parent folders are made, so a file name may include subfolders.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("could not write test file");
}

std::string ReadBytes(const std::filesystem::path& file)
{
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads back as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
