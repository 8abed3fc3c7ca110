#pragma once
// Reading the speech that the build synthesised for a test target (cmake/KmSpeech.cmake): the
// utterance `name` at `sampleRate`, as mono samples at the speech's own level.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport
{

inline std::vector<float> ReadSpeech(const std::string& name, double sampleRate)
{
  const std::string path =
      std::string(KM_SPEECH_DIR) + "/" + name + "-" + std::to_string(static_cast<long>(sampleRate)) + ".f32";
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
  if (bytes.empty()) throw std::runtime_error("no speech in " + path + " (the build makes it)");
  std::vector<float> samples(bytes.size() / 4);
  for (size_t i = 0; i < samples.size(); ++i)
  {
    // Little-endian, whatever the machine.
    const uint32_t word = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 |
                          uint32_t{bytes[4 * i + 2]} << 16 | uint32_t{bytes[4 * i + 3]} << 24;
    std::memcpy(&samples[i], &word, sizeof(float));
  }
  return samples;
}

} // namespace testsupport
