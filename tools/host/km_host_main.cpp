// km-host: runs a sound file through instances of a VST3 plug-in, or lists what the module offers.
//   km-host BUNDLE IN.wav OUT.wav [--block N] [--instances N] [--param ID=VALUE]... [--double]
//                                  [--prefetch | --offline] [--format float|pcm16|pcm24]
//   km-host BUNDLE --info
// It fails when the plug-in called it from a thread of the plug-in's own.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/host/AudioBuffers.h"
#include "tools/host/CallingThread.h"
#include "tools/host/Host.h"
#include "tools/host/Utf16.h"
#include "tools/host/WavFile.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// Printed for any parse failure, after which main returns 2.
constexpr const char* kUsage =
    "usage: km-host BUNDLE IN.wav OUT.wav [options]\n"
    "       km-host BUNDLE --info\n"
    "options:\n"
    "  --block N          frames per process call (default 512)\n"
    "  --instances N      share the file's channels among N instances, 1 or 2 each (default 1)\n"
    "  --param ID=VALUE   set parameter ID to the plain VALUE in every instance (repeatable)\n"
    "  --double           process 64-bit samples\n"
    "  --prefetch         process in prefetch mode; --offline in offline mode\n"
    "  --format F         output samples: float (default), pcm16 or pcm24\n";

// The host's user-interface thread runs the plug-in's idle work about this often.
constexpr double kIdlePeriodSeconds = 0.02;

// A --param value in plain units, converted to normalized separately for each instance.
struct ParamSetting
{
  ParamID id;
  double plain;
};

struct Options
{
  std::string bundle;
  std::string input;
  std::string output;
  bool info = false;
  int block = 512;
  int instances = 1;
  bool use64 = false;
  // With both --prefetch and --offline given, the last one wins.
  int32 mode = kRealtime;
  kmhost::WavFormat format = kmhost::WavFormat::kFloat32;
  std::vector<ParamSetting> params;
};

// The whole text must be a base-10 number in [low, high]: "12x" fails on *end, "" on end == text,
// overflow on errno.
bool ParseInt(const char* text, long low, long high, int& out)
{
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseParam(const char* text, ParamSetting& out)
{
  const char* eq = std::strchr(text, '=');
  if (!eq) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long id = std::strtoul(text, &end, 10);
  // The id must end exactly at '='; the bound keeps it within ParamID's 32 bits where unsigned
  // long is wider.
  if (errno || end != eq || end == text || id > 0xFFFFFFFFul) return false;
  errno = 0;
  const double plain = std::strtod(eq + 1, &end);
  // The value must fill the rest of the text: "3=0.5" parses, "3=" and "3=0.5x" fail.
  if (errno || end == eq + 1 || *end) return false;
  out = {static_cast<ParamID>(id), plain};
  return true;
}

bool ParseArgs(int argc, char** argv, Options& o)
{
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    // An option given as the last argument with no value skips its branch and fails at the
    // starts_with("--") check.
    const bool hasValue = i + 1 < argc;
    if (arg == "--info")
      o.info = true;
    else if (arg == "--block" && hasValue)
    {
      if (!ParseInt(argv[++i], 1, 1 << 20, o.block)) return false;
    }
    else if (arg == "--instances" && hasValue)
    {
      if (!ParseInt(argv[++i], 1, 1024, o.instances)) return false;
    }
    else if (arg == "--param" && hasValue)
    {
      ParamSetting p{};
      if (!ParseParam(argv[++i], p)) return false;
      o.params.push_back(p);
    }
    else if (arg == "--double")
      o.use64 = true;
    else if (arg == "--prefetch")
      o.mode = kPrefetch;
    else if (arg == "--offline")
      o.mode = kOffline;
    else if (arg == "--format" && hasValue)
    {
      const std::string f = argv[++i];
      if (f == "float")
        o.format = kmhost::WavFormat::kFloat32;
      else if (f == "pcm16")
        o.format = kmhost::WavFormat::kPcm16;
      else if (f == "pcm24")
        o.format = kmhost::WavFormat::kPcm24;
      else
        return false;
    }
    else if (arg.starts_with("--"))
      return false;
    else
      positional.push_back(arg);
  }
  // With --info, the processing options are parsed but have no effect.
  if (o.info)
  {
    if (positional.size() != 1) return false;
    o.bundle = positional[0];
    return true;
  }
  if (positional.size() != 3) return false;
  o.bundle = positional[0];
  o.input = positional[1];
  o.output = positional[2];
  return true;
}

std::string Text(const char* chars, size_t size)
{
  // The factory fields are fixed char arrays that may lack a terminator; strnlen bounds the read
  // to the array.
  return std::string(chars, strnlen(chars, size));
}

int PrintInfo(kmhost::Host& host)
{
  const kmhost::Module& module = *host.GetModule();
  if (const auto& vendor = module.FactoryInfo())
    std::printf("vendor \"%s\", url \"%s\", email \"%s\", flags %d\n",
                Text(vendor->vendor, sizeof vendor->vendor).c_str(),
                Text(vendor->url, sizeof vendor->url).c_str(),
                Text(vendor->email, sizeof vendor->email).c_str(), vendor->flags);
  for (const kmhost::ClassInfo& c : module.Classes())
  {
    std::printf("class \"%s\", category \"%s\", cardinality %d, cid",
                Text(c.info.name, sizeof c.info.name).c_str(),
                Text(c.info.category, sizeof c.info.category).c_str(), c.info.cardinality);
    for (const uint8_t byte : c.Cid())
      std::printf(" %02X", byte);
    std::printf("\n");
    if (c.info2)
      std::printf("  sub-categories \"%s\", version \"%s\", sdk \"%s\", flags %u\n",
                  Text(c.info2->subCategories, sizeof c.info2->subCategories).c_str(),
                  Text(c.info2->version, sizeof c.info2->version).c_str(),
                  Text(c.info2->sdkVersion, sizeof c.info2->sdkVersion).c_str(), c.info2->classFlags);
  }
  std::string error;
  // One instance is created just to list its parameters.
  auto instance = host.CreateInstance(error);
  if (!instance)
  {
    std::fprintf(stderr, "km-host: %s\n", error.c_str());
    return 1;
  }
  for (const ParameterInfo& p : instance->Parameters())
  {
    const auto text = instance->ParamText(p.id, p.defaultNormalizedValue);
    // "?" when the instance gives no text for the default value.
    std::printf("param %u \"%s\" [%s] default %g (%s), steps %d, flags 0x%x\n", p.id,
                kmhost::ToUtf8(p.title, 128).c_str(), kmhost::ToUtf8(p.units, 128).c_str(),
                p.defaultNormalizedValue, text ? text->c_str() : "?", p.stepCount, p.flags);
  }
  return 0;
}

template <typename Sample>
bool Run(kmhost::Host& host, std::vector<std::unique_ptr<kmhost::Instance>>& instances, int channelsEach,
         const Options& o, kmhost::Audio& audio)
{
  const size_t frames = audio.Frames();
  const int totalChannels = audio.ChannelCount();
  kmhost::AudioBuffers<Sample> in(totalChannels, o.block);
  kmhost::AudioBuffers<Sample> out(totalChannels, o.block);
  // Example: 48000 Hz gives 960 frames. Below 50 Hz the result is 0, and the guard below then
  // never runs Idle.
  const auto framesPerIdle = static_cast<size_t>(audio.sampleRate * kIdlePeriodSeconds);
  size_t sinceIdle = 0;
  for (size_t start = 0; start < frames; start += static_cast<size_t>(o.block))
  {
    // Only the final block can be shorter than o.block; the buffers stay sized for a full block.
    const int n = static_cast<int>(std::min(frames - start, static_cast<size_t>(o.block)));
    for (int c = 0; c < totalChannels; ++c)
      for (int f = 0; f < n; ++f)
        in.Channel(c)[f] =
            static_cast<Sample>(audio.channels[static_cast<size_t>(c)][start + static_cast<size_t>(f)]);
    for (size_t i = 0; i < instances.size(); ++i)
    {
      // Instance i takes a contiguous run of channels: 4 channels over 2 instances gives channels
      // 0-1 and 2-3.
      const int first = static_cast<int>(i) * channelsEach;
      const tresult r = instances[i]->Process(in.Channels() + first, channelsEach, out.Channels() + first,
                                              channelsEach, n, {o.mode, kmhost::InputBus::kConnected, true});
      if (r != kResultOk)
      {
        // start is the first frame of the failing block.
        std::fprintf(stderr, "km-host: process of instance %zu failed at frame %zu\n", i + 1, start);
        return false;
      }
    }
    for (int c = 0; c < totalChannels; ++c)
      for (int f = 0; f < n; ++f)
        audio.channels[static_cast<size_t>(c)][start + static_cast<size_t>(f)] = out.Channel(c)[f];
    sinceIdle += static_cast<size_t>(n);
    // One long block can run Idle several times: 4096 frames at 48000 Hz make 4 calls and carry
    // 256 frames forward.
    for (; sinceIdle >= framesPerIdle && framesPerIdle > 0; sinceIdle -= framesPerIdle)
      host.Idle();
  }
  return true;
}

int Process(kmhost::Host& host, const Options& o)
{
  std::string error;
  kmhost::Audio audio;
  if (!kmhost::ReadWav(o.input, audio, error))
  {
    std::fprintf(stderr, "km-host: %s\n", error.c_str());
    return 1;
  }
  // Example: 3 channels with 1 instance gives 3 per instance and fails; with 3 instances it gives
  // 1 each.
  const int channelsEach = audio.ChannelCount() / o.instances;
  if (audio.ChannelCount() % o.instances != 0 || channelsEach < 1 || channelsEach > 2)
  {
    std::fprintf(stderr, "km-host: %d channels do not split into %d instances of 1 or 2 channels\n",
                 audio.ChannelCount(), o.instances);
    return 1;
  }
  std::vector<std::unique_ptr<kmhost::Instance>> instances;
  for (int i = 0; i < o.instances; ++i)
  {
    auto instance = host.CreateInstance(error);
    if (!instance)
    {
      std::fprintf(stderr, "km-host: instance %d: %s\n", i + 1, error.c_str());
      return 1;
    }
    for (const ParamSetting& p : o.params)
    {
      // Each setting is applied through SetParamNormalized and also queued at sample offset 0 in
      // the instance's input changes; a failure at any of these steps, including a failed
      // conversion, stops the run.
      const auto normalized = instance->PlainToNormalized(p.id, p.plain);
      if (!normalized || instance->SetParamNormalized(p.id, *normalized) != kResultOk ||
          !instance->InputChanges().Add(p.id, 0, *normalized))
      {
        std::fprintf(stderr, "km-host: parameter %u cannot be set to %g\n", p.id, p.plain);
        return 1;
      }
    }
    // Only --offline starts in offline mode; --prefetch starts in realtime while Process still
    // receives kPrefetch.
    const tresult started =
        instance->Start(channelsEach, audio.sampleRate, o.block, o.use64 ? kSample64 : kSample32,
                        o.mode == kOffline ? kOffline : kRealtime);
    if (started != kResultOk)
    {
      std::fprintf(stderr, "km-host: instance %d does not start (result %d)\n", i + 1, started);
      return 1;
    }
    instances.push_back(std::move(instance));
  }
  const bool ok = o.use64 ? Run<double>(host, instances, channelsEach, o, audio)
                          : Run<float>(host, instances, channelsEach, o, audio);
  // On a processing failure no output file is written.
  if (!ok) return 1;
  if (!kmhost::WriteWav(o.output, audio, o.format, error))
  {
    std::fprintf(stderr, "km-host: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  Options options;
  if (!ParseArgs(argc, argv, options))
  {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  auto host = kmhost::Host::Load(options.bundle, error);
  if (!host)
  {
    std::fprintf(stderr, "km-host: %s\n", error.c_str());
    return 1;
  }
  int result = options.info ? PrintInfo(*host) : Process(*host, options);
  // The host is destroyed before the check below, so calls made during teardown are reported as
  // well.
  host.reset();
  for (const std::string& call : kmhost::TakeCallsFromPluginThreads())
  {
    std::fprintf(stderr, "km-host: the plug-in called the host where it may not: %s\n", call.c_str());
    // Any such call turns the exit status to 1, even after successful processing.
    result = 1;
  }
  return result;
}
