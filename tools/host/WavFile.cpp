/*
 * Reads and writes RIFF WAVE files with hand-written little-endian byte handling, independent of
 * the machine's byte order. ReadWav walks the chunks after the 12-byte header: a later fmt chunk
 * overrides an earlier one, unknown chunks are skipped with their padding, and the first data
 * chunk is decoded through Sample into planar doubles. Chunks after that data chunk are never
 * read. WriteWav first checks the audio, then builds the whole file in memory (header, fmt, a fact
 * chunk for float, data) and writes it in one go.
 */
#include "tools/host/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kmhost
{
namespace
{

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// More channels than any file of ours; a bound against headers that would make us allocate wildly.
constexpr uint16_t kMaxChannels = 256;

// The bytes are passed as char8_t so std::filesystem reads them as UTF-8 instead of in the narrow
// locale encoding.
std::filesystem::path FromUtf8(const std::string& path)
{
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

uint32_t Le32(const unsigned char* p)
{
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const unsigned char* p)
{
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

struct Format
{
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bits = 0;
};

bool Supported(const Format& f)
{
  // Only whole-byte sizes are accepted, because Sample reads bits/8 bytes; the chunk's block-align
  // field is never consulted.
  if (f.tag == kFormatPcm) return f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32;
  if (f.tag == kFormatFloat) return f.bits == 32 || f.bits == 64;
  return false;
}

// One sample of the format at p, as a double.
double Sample(const Format& f, const unsigned char* p)
{
  if (f.tag == kFormatFloat)
  {
    if (f.bits == 32)
    {
      const uint32_t bits = Le32(p);
      float value;
      std::memcpy(&value, &bits, sizeof(value));
      return value;
    }
    // The low word comes first in the file.
    const uint64_t bits = uint64_t{Le32(p)} | uint64_t{Le32(p + 4)} << 32;
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }
  switch (f.bits)
  {
  case 8:
    // Byte 0 gives -1.0, 128 gives 0, 255 gives 127/128.
    return (static_cast<int>(p[0]) - 128) / 128.0; // 8-bit PCM is unsigned
  case 16:
    return static_cast<int16_t>(Le16(p)) / 32768.0;
  case 24:
    // The three bytes fill the top of a 32-bit word, so the cast sign-extends and one divisor
    // serves both 24 and 32 bits: bytes 00 00 80 give 0x80000000, which is -1.0.
    return static_cast<int32_t>(uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24) /
           2147483648.0;
  default:
    return static_cast<int32_t>(Le32(p)) / 2147483648.0;
  }
}

void PutLe(std::string& out, uint64_t value, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// x scaled to a signed integer of `bits` bits, clipped to its range.
int64_t ToPcm(double x, int bits)
{
  // Example with 16 bits: full = 32768, so 1.0 clips to 32767 and -1.0 gives -32768.
  const double full = std::ldexp(1.0, bits - 1);
  const double scaled = std::nearbyint(x * full);
  if (!(scaled > -full)) return static_cast<int64_t>(-full); // NaN too
  return static_cast<int64_t>(std::min(scaled, full - 1.0));
}

} // namespace

bool ReadWav(const std::string& path, Audio& audio, std::string& error)
{
  std::ifstream file(FromUtf8(path), std::ios::binary);
  if (!file)
  {
    error = "cannot read " + path;
    return false;
  }
  unsigned char header[12];
  if (!file.read(reinterpret_cast<char*>(header), sizeof(header)) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0)
  {
    error = path + " is not a WAV file";
    return false;
  }
  Format format;
  bool haveFormat = false;
  for (;;)
  {
    unsigned char chunk[8];
    if (!file.read(reinterpret_cast<char*>(chunk), sizeof(chunk)))
    {
      error = path + " has no " + (haveFormat ? "data" : "format") + " chunk";
      return false;
    }
    const uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0)
    {
      // Zeroed so a 16-byte chunk leaves the extension fields at zero; at most 40 bytes are read.
      unsigned char fmt[40] = {};
      if (size < 16 || !file.read(reinterpret_cast<char*>(fmt), std::min<uint32_t>(size, sizeof(fmt))))
      {
        error = path + " has a damaged format chunk";
        return false;
      }
      // Offsets: tag at 0, channels at 2, rate at 4, bits at 14; the byte rate and block align at
      // 8 and 12 are ignored.
      format = {Le16(fmt), Le16(fmt + 2), Le32(fmt + 4), Le16(fmt + 14)};
      // The extensible format names the real one in the first two bytes of its sub-format.
      if (format.tag == kFormatExtensible && size >= 26) format.tag = Le16(fmt + 24);
      if (format.channels == 0 || format.channels > kMaxChannels || format.sampleRate == 0 ||
          !Supported(format))
      {
        error = path + " has a sample format this reader does not know";
        return false;
      }
      haveFormat = true;
      // Skips what lies beyond the 40 bytes read, plus the pad byte: size 18 skips 0, size 17
      // skips 1.
      file.seekg(static_cast<std::streamoff>(size - std::min<uint32_t>(size, sizeof(fmt)) + (size & 1)),
                 std::ios::cur);
      continue;
    }
    if (std::memcmp(chunk, "data", 4) != 0)
    {
      // A failed seek is not checked here; the next header read fails and reports the missing
      // chunk.
      file.seekg(static_cast<std::streamoff>(size) + (size & 1),
                 std::ios::cur); // chunks are padded to even sizes
      continue;
    }
    if (!haveFormat)
    {
      error = path + " has its data before its format";
      return false;
    }
    // Example: 24-bit stereo gives 3 bytes per sample and 6 per frame.
    const size_t sampleBytes = format.bits / 8u;
    const size_t frameBytes = sampleBytes * format.channels;
    audio.sampleRate = format.sampleRate;
    audio.channels.assign(format.channels, {});
    // 4096 frames per read, so the buffer is bounded by kMaxChannels times 8 bytes times 4096.
    std::vector<unsigned char> buffer(frameBytes * 4096);
    uint64_t left = size;
    // A tail shorter than one frame is ignored.
    while (left >= frameBytes)
    {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left / frameBytes, 4096)) * frameBytes;
      file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(want));
      // After a short read, only whole frames are decoded.
      const size_t frames = static_cast<size_t>(file.gcount()) / frameBytes;
      for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < format.channels; ++c)
          audio.channels[c].push_back(Sample(format, buffer.data() + f * frameBytes + c * sampleBytes));
      // A truncated file still succeeds with the frames read so far.
      if (frames * frameBytes < want) break; // the file ends early
      left -= want;
    }
    return true;
  }
}

bool WriteWav(const std::string& path, const Audio& audio, WavFormat format, std::string& error)
{
  // !(sampleRate > 0) also rejects NaN.
  if (audio.channels.empty() || audio.channels.size() > kMaxChannels || !(audio.sampleRate > 0))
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
  const bool isFloat = format == WavFormat::kFloat32;
  // kFloat32 also takes 32 bits.
  const int bits = format == WavFormat::kPcm16 ? 16 : format == WavFormat::kPcm24 ? 24 : 32;
  const auto channels = static_cast<uint64_t>(audio.channels.size());
  const uint64_t dataBytes = frames * channels * static_cast<uint64_t>(bits / 8);
  // Floating point carries the 18-byte format chunk and a fact chunk, as the format asks.
  const uint64_t fmtBytes = isFloat ? 18 : 16;
  // "WAVE", the fmt header and body, the 12-byte fact chunk, the data header, the data and its
  // pad. Example: 16-bit stereo with 1000 frames gives 4 + 24 + 8 + 4000 = 4036.
  const uint64_t riffBytes = 4 + (8 + fmtBytes) + (isFloat ? 12 : 0) + 8 + dataBytes + (dataBytes & 1);
  if (riffBytes > UINT32_MAX)
  {
    error = "too much audio for one WAV file: " + path;
    return false;
  }
  std::string out = "RIFF";
  PutLe(out, riffBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, fmtBytes, 4);
  PutLe(out, isFloat ? kFormatFloat : kFormatPcm, 2);
  PutLe(out, channels, 2);
  // The rate is rounded: 44100.4 is written as 44100.
  const auto rate = static_cast<uint64_t>(std::lround(audio.sampleRate));
  PutLe(out, rate, 4);
  PutLe(out, rate * channels * static_cast<uint64_t>(bits / 8), 4);
  PutLe(out, channels * static_cast<uint64_t>(bits / 8), 2);
  PutLe(out, static_cast<uint64_t>(bits), 2);
  if (isFloat)
  {
    // cbSize of the 18-byte format chunk: no extension.
    PutLe(out, 0, 2);
    out += "fact";
    PutLe(out, 4, 4);
    // The riffBytes check keeps frames below 2^32 here, since each frame takes at least 4 bytes.
    PutLe(out, frames, 4);
  }
  out += "data";
  PutLe(out, dataBytes, 4);
  out.reserve(out.size() + static_cast<size_t>(dataBytes) + 1);
  for (size_t f = 0; f < frames; ++f)
    for (const auto& channel : audio.channels)
    {
      if (isFloat)
      {
        const float value = static_cast<float>(channel[f]);
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        PutLe(out, word, 4);
      }
      else
        PutLe(out, static_cast<uint64_t>(ToPcm(channel[f], bits)), bits / 8);
    }
  // Odd only for 24-bit audio with an odd number of samples.
  if (dataBytes & 1) out += '\0';
  // Opened only after every check has passed, so a rejected call leaves an existing file intact.
  std::ofstream file(FromUtf8(path), std::ios::binary | std::ios::trunc);
  if (!file.write(out.data(), static_cast<std::streamsize>(out.size())) || !file.flush())
  {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

} // namespace kmhost
