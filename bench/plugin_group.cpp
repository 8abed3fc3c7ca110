// Cost of the whole plug-in as a DAW pays it: N stereo instances of the built bundle in one group at
// 48 kHz, driven through the VST3 interface by the test host, processed one after another on one
// thread, block by block. Each instance hears a microphone of a meeting of four talkers (synthesised
// speech, bleed and room noise), from its own point in the meeting, in 32-bit samples.
//
// Reported per benchmark (thread CPU time):
//   ns_per_frame  nanoseconds per frame per instance (the counter prints a trailing "s");
//   core_share    the group's share of one core in real time (1 = a whole core).
// With bypass=1 the host's bypass is on: the framework copies the input, and each instance only
// keeps up with its group once per block.
//
// KM_BENCH_BUNDLE names another bundle to measure (an older build, for a side-by-side comparison).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/Environment.h"
#include "tests/support/Signals.h"
#include "tests/support/Speech.h"
#include "tools/host/Host.h"

namespace
{

constexpr double kSampleRate = 48000.0;
constexpr int kTalkers = 4;
constexpr Steinberg::Vst::ParamID kHostBypass = 65536;
// The right channel hears the same talker this much later than the left.
constexpr size_t kRightChannelDelay = 17;
// Every instance processes this much of the meeting before it is timed: frames are being analysed and
// the group has found its talker.
constexpr double kWarmSeconds = 2.0;

// The meeting's microphones: each talker's line in turn, every microphone hearing the others 15 dB
// down and room noise; mic m is talker m's.
std::vector<std::vector<float>> Microphones()
{
  const char* lines[kTalkers] = {"bench-0", "bench-1", "bench-2", "bench-3"};
  std::vector<std::vector<double>> talkers;
  size_t at = 0;
  for (const char* line : lines)
  {
    const std::vector<float> speech = testsupport::ReadSpeech(line, kSampleRate);
    std::vector<double>& talker = talkers.emplace_back(at, 0.0);
    talker.insert(talker.end(), speech.begin(), speech.end());
    at = talker.size() + testsupport::FramesOf(0.3, kSampleRate);
  }
  const size_t frames = at;
  std::vector<std::vector<float>> mics;
  for (int m = 0; m < kTalkers; ++m)
  {
    std::vector<double> mic = testsupport::WhiteNoise(frames, -60.0, static_cast<uint32_t>(m + 1));
    for (int t = 0; t < kTalkers; ++t)
    {
      const double gain = testsupport::DbToLinear(t == m ? 0.0 : -15.0);
      for (size_t i = 0; i < talkers[t].size(); ++i)
        mic[i] += gain * talkers[t][i];
    }
    mics.emplace_back(mic.begin(), mic.end());
  }
  return mics;
}

const std::vector<std::vector<float>>& Meeting()
{
  static const std::vector<std::vector<float>> mics = Microphones();
  return mics;
}

std::string BundlePath()
{
  const char* other = std::getenv("KM_BENCH_BUNDLE");
  return other != nullptr && *other != '\0' ? other : kmhost::BuiltBundlePath();
}

// N started instances of one group with their place in the meeting and their output buffers.
class Group
{
public:
  Group(int instances, int block, bool bypass) : blockFrames(block)
  {
    std::string error;
    host = kmhost::Host::Load(BundlePath(), error);
    if (!host) throw std::runtime_error(error);
    const size_t loopFrames = Meeting().front().size() - kRightChannelDelay - static_cast<size_t>(block);
    for (int i = 0; i < instances; ++i)
    {
      Member& member = members.emplace_back();
      member.instance = host->CreateInstance(error);
      if (!member.instance) throw std::runtime_error(error);
      if (bypass) member.instance->SetParamNormalized(kHostBypass, 1.0);
      if (member.instance->Start(2, kSampleRate, block) != Steinberg::kResultOk)
        throw std::runtime_error("an instance does not start");
      member.mic = &Meeting()[static_cast<size_t>(i % kTalkers)];
      member.position = static_cast<size_t>(i) * testsupport::FramesOf(0.25, kSampleRate) % loopFrames;
      member.output.assign(2, std::vector<float>(static_cast<size_t>(block)));
    }
    loopEnd = loopFrames;
  }

  // One block of every instance, in turn.
  void ProcessBlock()
  {
    for (Member& member : members)
    {
      float* in[] = {const_cast<float*>(member.mic->data()) + member.position,
                     const_cast<float*>(member.mic->data()) + member.position + kRightChannelDelay};
      float* out[] = {member.output[0].data(), member.output[1].data()};
      member.instance->Process(in, 2, out, 2, blockFrames);
      member.position += static_cast<size_t>(blockFrames);
      if (member.position >= loopEnd) member.position = 0;
    }
  }

  const float* LastOutput() const { return members.back().output[0].data(); }

private:
  struct Member
  {
    std::unique_ptr<kmhost::Instance> instance;
    const std::vector<float>* mic = nullptr;
    size_t position = 0;
    std::vector<std::vector<float>> output;
  };

  int blockFrames;
  size_t loopEnd = 0;
  std::unique_ptr<kmhost::Host> host;
  std::vector<Member> members;
};

void BM_PluginGroup(benchmark::State& state)
{
  const int instances = static_cast<int>(state.range(0));
  const int block = static_cast<int>(state.range(1));
  Group group(instances, block, state.range(2) != 0);
  for (int b = 0; b < static_cast<int>(kWarmSeconds * kSampleRate) / block; ++b)
    group.ProcessBlock();
  for (auto _ : state)
  {
    group.ProcessBlock();
    benchmark::DoNotOptimize(group.LastOutput());
  }
  const double frames = static_cast<double>(state.iterations()) * block;
  state.counters["ns_per_frame"] = benchmark::Counter(
      frames * instances * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["core_share"] =
      benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PluginGroup)
    ->ArgNames({"instances", "block", "bypass"})
    ->ArgsProduct({{1, 8, 64}, {64, 512}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
  // The instances' update checks stay off: a data folder of the build's own holds the opt-out marker.
  testsupport::SetEnv("XDG_DATA_HOME", KM_BENCH_DATA_HOME);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
