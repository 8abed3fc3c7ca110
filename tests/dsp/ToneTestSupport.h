#pragma once

// Shared by the tone detector's tests: the configuration the automix core gives each slot, signal
// generators and a runner that records when the detector's flag is up.

#include "dsp/ToneDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace kestrovanmixer::dsp::tone_test
{

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// What the flag did over a run of samples.
struct FlagTrace
{
  std::int64_t firstRaised = -1;  // count of samples pushed when the flag first went up; -1: never
  std::int64_t lastRaised = -1;   // count of samples pushed when the flag last went up
  std::int64_t raisedSamples = 0; // samples after which the flag was up
  bool raisedAtEnd = false;
};

inline FlagTrace Push(ToneDetector& detector, const std::vector<float>& samples)
{
  FlagTrace trace;
  bool previous = detector.toneDetected;
  for (std::size_t i = 0; i < samples.size(); ++i)
  {
    detector.PushSample(samples[i]);
    const bool raised = detector.toneDetected;
    if (raised && !previous)
    {
      if (trace.firstRaised < 0) trace.firstRaised = static_cast<std::int64_t>(i + 1);
      trace.lastRaised = static_cast<std::int64_t>(i + 1);
    }
    trace.raisedSamples += raised ? 1 : 0;
    previous = raised;
  }
  trace.raisedAtEnd = previous;
  return trace;
}

// Samples of `seconds` at `sampleRate` from a function of the time in seconds.
inline std::vector<float> Render(double sampleRate, double seconds,
                                 const std::function<double(double)>& signal)
{
  std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds * sampleRate)));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(signal(static_cast<double>(i) / sampleRate));
  return samples;
}

inline std::vector<float> Sine(double sampleRate, double seconds, double hz, double amplitude = 0.1)
{
  return Render(sampleRate, seconds, [=](double t) { return amplitude * std::sin(kTwoPi * hz * t); });
}

// A periodic wave from its harmonic amplitudes (harmonic h at amplitude amplitudeOf(h)), up to 20 kHz.
inline std::vector<float> Harmonics(double sampleRate, double seconds, double hz, double amplitude,
                                    const std::function<double(int)>& amplitudeOf)
{
  std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds * sampleRate)));
  std::vector<double> sum(samples.size(), 0.0);
  const double topHz = std::min(0.5 * sampleRate, 20000.0); // the audible band is enough
  for (int h = 1; h * hz < topHz; ++h)
  {
    const double a = amplitude * amplitudeOf(h);
    for (std::size_t i = 0; i < sum.size(); ++i)
      sum[i] += a * std::sin(kTwoPi * h * hz * static_cast<double>(i) / sampleRate);
  }
  std::transform(sum.begin(), sum.end(), samples.begin(), [](double v) { return static_cast<float>(v); });
  return samples;
}

inline std::vector<float> WhiteNoise(double sampleRate, double seconds, double rms, std::uint32_t seed)
{
  std::mt19937 generator(seed);
  std::normal_distribution<double> gauss(0.0, rms);
  return Render(sampleRate, seconds, [&](double) { return gauss(generator); });
}

// White noise through a fixed set of one-pole sections whose sum falls 3 dB per octave across the audio band.
inline std::vector<float> PinkNoise(double sampleRate, double seconds, double scale, std::uint32_t seed)
{
  std::mt19937 generator(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  return Render(sampleRate, seconds,
                [&](double)
                {
                  const double white = gauss(generator);
                  b0 = 0.99886 * b0 + white * 0.0555179;
                  b1 = 0.99332 * b1 + white * 0.0750759;
                  b2 = 0.96900 * b2 + white * 0.1538520;
                  b3 = 0.86650 * b3 + white * 0.3104856;
                  b4 = 0.55000 * b4 + white * 0.5329522;
                  b5 = -0.7616 * b5 - white * 0.0168980;
                  const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
                  b6 = white * 0.115926;
                  return scale * pink;
                });
}

inline std::vector<float> Concat(std::initializer_list<std::vector<float>> parts)
{
  std::vector<float> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline std::vector<float> Mix(std::vector<float> a, const std::vector<float>& b)
{
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    a[i] += b[i];
  return a;
}

// Count of pushed samples after which the decision of the n-th frame (1-based) after a reset has been made:
// counted in analysed samples, each of which takes 2^decimationStages pushed ones.
inline std::int64_t DecisionSample(const ToneDetector& detector, std::int64_t n)
{
  const auto hop = static_cast<std::int64_t>(detector.config.hop);
  const auto phase = static_cast<std::int64_t>(detector.config.phase % detector.config.hop);
  return (static_cast<std::int64_t>(ToneDetector::kFrameSize) + phase + (n - 1) * hop + (hop - 1)) *
         (std::int64_t{1} << detector.decimationStages);
}

} // namespace kestrovanmixer::dsp::tone_test
