#include "tools/host/WavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>

namespace kmhost
{
namespace
{

struct FileCloser
{
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, FileCloser>;

constexpr sf_count_t kChunkFrames = 4096;

} // namespace

bool ReadWav(const std::string& path, Audio& audio, std::string& error)
{
  SF_INFO info{};
  SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file)
  {
    error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels <= 0 || info.samplerate <= 0)
  {
    error = path + " has no channels or no sample rate";
    return false;
  }
  audio.sampleRate = info.samplerate;
  audio.channels.assign(static_cast<size_t>(info.channels), {});
  std::vector<double> interleaved(static_cast<size_t>(kChunkFrames * info.channels));
  sf_count_t got = 0;
  while ((got = sf_readf_double(file.get(), interleaved.data(), kChunkFrames)) > 0)
    for (sf_count_t f = 0; f < got; ++f)
      for (int c = 0; c < info.channels; ++c)
        audio.channels[static_cast<size_t>(c)].push_back(
            interleaved[static_cast<size_t>(f * info.channels + c)]);
  if (sf_error(file.get()) != SF_ERR_NO_ERROR)
  {
    error = "error reading " + path + ": " + sf_strerror(file.get());
    return false;
  }
  return true;
}

bool WriteWav(const std::string& path, const Audio& audio, WavFormat format, std::string& error)
{
  if (audio.channels.empty() || audio.sampleRate <= 0)
  {
    error = "nothing to write to " + path;
    return false;
  }
  const size_t frames = audio.Frames();
  for (const auto& channel : audio.channels)
    if (channel.size() != frames)
    {
      error = "channels of different lengths for " + path;
      return false;
    }
  SF_INFO info{};
  info.samplerate = static_cast<int>(audio.sampleRate);
  info.channels = audio.ChannelCount();
  info.format = SF_FORMAT_WAV | (format == WavFormat::kPcm16   ? SF_FORMAT_PCM_16
                                 : format == WavFormat::kPcm24 ? SF_FORMAT_PCM_24
                                                               : SF_FORMAT_FLOAT);
  SoundFile file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file)
  {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const auto channels = static_cast<size_t>(info.channels);
  std::vector<double> interleaved(static_cast<size_t>(kChunkFrames) * channels);
  for (size_t start = 0; start < frames; start += static_cast<size_t>(kChunkFrames))
  {
    const size_t n = std::min(frames - start, static_cast<size_t>(kChunkFrames));
    for (size_t f = 0; f < n; ++f)
      for (size_t c = 0; c < channels; ++c)
        interleaved[f * channels + c] = audio.channels[c][start + f];
    if (sf_writef_double(file.get(), interleaved.data(), static_cast<sf_count_t>(n)) !=
        static_cast<sf_count_t>(n))
    {
      error = "error writing " + path + ": " + sf_strerror(file.get());
      return false;
    }
  }
  return true;
}

} // namespace kmhost
