// Cost of the tone detector per input sample at 48, 96 and 192 kHz, averaged over many hops so that the frame
// analysis (window, transform, power) and the per-bin prominence spread over each hop are both included. At
// 96 and 192 kHz the detector brings the stream down to 48 kHz first.

#include "dsp/ToneDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{

using kestrovanmixer::dsp::ToneConfigForSlot;
using kestrovanmixer::dsp::ToneDetector;

// One second of the two kinds of input the decision path differs on: a tone (runs grow, pitch track) and
// noise.
std::vector<float> Input(bool tone, double sampleRate)
{
  std::mt19937 generator(1);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  std::vector<float> samples(static_cast<std::size_t>(sampleRate));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] =
        tone ? 0.1f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / sampleRate))
             : noise(generator);
  return samples;
}

void BM_PushSample(benchmark::State& state)
{
  const auto sampleRate = static_cast<double>(state.range(1));
  const auto input = Input(state.range(0) != 0, sampleRate);
  ToneDetector detector;
  detector.Configure(ToneConfigForSlot(sampleRate, 0));
  for (float x : input) // warm: ring full, frames under way
    detector.PushSample(x);
  for (auto _ : state)
  {
    for (float x : input)
      detector.PushSample(x);
    benchmark::DoNotOptimize(detector.toneDetected);
  }
  const auto samples = static_cast<double>(state.iterations()) * static_cast<double>(input.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(samples));
  state.counters["ns_per_sample"] =
      benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Share of one core that one instance's detector takes: seconds per second of audio.
  state.counters["realtime_share"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PushSample)
    ->ArgNames({"tone", "rate"})
    ->ArgsProduct({{1, 0}, {48000, 96000, 192000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
