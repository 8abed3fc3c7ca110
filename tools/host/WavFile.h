#pragma once
// Reading and writing sound files (WAV, or anything libsndfile reads) as planar double channels.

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

// False with a reason in error. PCM samples read as [-1, 1); writing PCM clips instead of wrapping.
bool ReadWav(const std::string& path, Audio& audio, std::string& error);
bool WriteWav(const std::string& path, const Audio& audio, WavFormat format, std::string& error);

} // namespace kmhost
