#pragma once
// The export directory of a Windows module (a 64-bit PE file), read from the file itself so that any
// system can check what the Windows module offers its host.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{

struct PeExports
{
  std::string moduleName;         // the name the export directory gives the module
  std::vector<std::string> names; // the exported names, in the directory's (sorted) order
  uint32_t functionCount = 0;     // every export, named or by ordinal alone
};

// Nothing when the file is not a PE32+ image with an export directory inside its sections.
inline std::optional<PeExports> ReadPeExports(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> image{std::istreambuf_iterator<char>(file), {}};
  auto fits = [&](uint64_t at, uint64_t bytes) { return at <= image.size() && bytes <= image.size() - at; };
  auto u16 = [&](uint64_t at)
  { return fits(at, 2) ? uint32_t{image[at]} | uint32_t{image[at + 1]} << 8 : 0u; };
  auto u32 = [&](uint64_t at) { return fits(at, 4) ? u16(at) | u16(at + 2) << 16 : 0u; };

  if (!fits(0, 64) || image[0] != 'M' || image[1] != 'Z') return std::nullopt;
  const uint64_t pe = u32(0x3C);
  if (!fits(pe, 24) || std::memcmp(&image[pe], "PE\0\0", 4) != 0) return std::nullopt;
  const uint32_t sections = u16(pe + 6);
  const uint64_t optional = pe + 24;
  const uint64_t optionalBytes = u16(pe + 20);
  // PE32+: the export directory is the first data directory, at offset 112 of the optional header.
  if (u16(optional) != 0x20B || optionalBytes < 120 || u32(optional + 108) < 1) return std::nullopt;
  const uint32_t exportRva = u32(optional + 112);
  const uint64_t sectionTable = optional + optionalBytes;

  // A relative virtual address as a file offset, through the section that holds it.
  auto offsetOf = [&](uint32_t rva) -> std::optional<uint64_t>
  {
    for (uint32_t s = 0; s < sections; ++s)
    {
      const uint64_t header = sectionTable + 40ull * s;
      if (!fits(header, 40)) return std::nullopt;
      const uint32_t address = u32(header + 12), rawBytes = u32(header + 16), raw = u32(header + 20);
      if (rva >= address && rva - address < rawBytes) return uint64_t{raw} + (rva - address);
    }
    return std::nullopt;
  };
  auto text = [&](uint32_t rva) -> std::optional<std::string>
  {
    const auto at = offsetOf(rva);
    if (!at) return std::nullopt;
    std::string out;
    for (uint64_t i = *at; i < image.size() && image[i] != 0; ++i)
      out += static_cast<char>(image[i]);
    return out;
  };

  const auto directory = exportRva ? offsetOf(exportRva) : std::nullopt;
  if (!directory || !fits(*directory, 40)) return std::nullopt;
  PeExports exports;
  const auto name = text(u32(*directory + 12));
  if (!name) return std::nullopt;
  exports.moduleName = *name;
  exports.functionCount = u32(*directory + 20);
  const uint32_t nameCount = u32(*directory + 24);
  const auto names = offsetOf(u32(*directory + 32));
  if (nameCount > 0 && (!names || !fits(*names, 4ull * nameCount))) return std::nullopt;
  for (uint32_t i = 0; i < nameCount; ++i)
  {
    const auto exported = text(u32(*names + 4ull * i));
    if (!exported) return std::nullopt;
    exports.names.push_back(*exported);
  }
  return exports;
}

} // namespace testsupport
