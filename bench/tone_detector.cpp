// Cost of the tone detector per input sample at 48 kHz, averaged over many hops so that the frame analysis
// (window, transform, power) and the per-bin medians spread over each hop are both included.

#include "dsp/ToneDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{

using kestrovanmixer::dsp::ToneDetector;
using kestrovanmixer::dsp::ToneDetectorConfig;

constexpr double kSampleRate = 48000.0;
constexpr std::size_t kSamples = 48000; // one second: 93 hops of 512

// The two kinds of input the decision path differs on: a tone (runs grow, pitch track) and noise.
std::vector<float> Input(bool tone)
{
  std::mt19937 generator(1);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  std::vector<float> samples(kSamples);
  for (std::size_t i = 0; i < kSamples; ++i)
    samples[i] =
        tone ? 0.1f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / kSampleRate))
             : noise(generator);
  return samples;
}

void BM_PushSample(benchmark::State& state)
{
  const auto input = Input(state.range(0) != 0);
  ToneDetector detector;
  ToneDetectorConfig config;
  config.sampleRate = static_cast<float>(kSampleRate);
  detector.Configure(config);
  for (float x : input) // warm: ring full, frames under way
    detector.PushSample(x);
  for (auto _ : state)
  {
    for (float x : input)
      detector.PushSample(x);
    benchmark::DoNotOptimize(detector.toneDetected);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
  // Share of one core that one instance takes at 48 kHz: seconds per second of audio.
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kSamples),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PushSample)->Arg(1)->Arg(0)->ArgName("tone")->Unit(benchmark::kMillisecond);

} // namespace
