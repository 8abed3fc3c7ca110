#pragma once
// Reading and writing WAV files as planar double channels: integer PCM of 8 to 32 bits and 32- or
// 64-bit floating point, plain or in the extensible format. One small reader of our own, the same on
// every system.

#include <string>
#include <vector>

namespace kmhost
{

struct Audio
{
  double sampleRate = 48000.0;
  std::vector<std::vector<double>> channels; // all of the same length

  int ChannelCount() const { return static_cast<int>(channels.size()); }
  size_t Frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

enum class WavFormat
{
  kFloat32,
  kPcm16,
  kPcm24
};

// Paths are UTF-8. False with a reason in error. PCM samples read as [-1, 1); writing PCM clips
// instead of wrapping. A data chunk that claims more than the file holds is read as far as it goes.
bool ReadWav(const std::string& path, Audio& audio, std::string& error);
bool WriteWav(const std::string& path, const Audio& audio, WavFormat format, std::string& error);

} // namespace kmhost
