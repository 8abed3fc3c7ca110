#pragma once
// Test signals and the measurement a listener's ear stands in for: the gain a member applied, read as
// output over input energy. The plug-in applies one gain to all its channels, so mono tells it all.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testsupport
{

inline double DbToLinear(double db)
{
  return std::pow(10.0, db / 20.0);
}

inline size_t FramesOf(double seconds, double sampleRate)
{
  return static_cast<size_t>(std::lround(seconds * sampleRate));
}

// Deterministic white noise at an RMS level: broadband like a voice or a room, and nothing a tone
// detector would take for a pure tone.
inline std::vector<double> WhiteNoise(size_t frames, double rmsDb, uint32_t seed)
{
  std::minstd_rand engine(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  // A uniform value in [-1, 1] has an RMS of 1/sqrt(3).
  const double scale = std::sqrt(3.0) * DbToLinear(rmsDb);
  std::vector<double> samples(frames);
  for (double& x : samples)
    x = uniform(engine) * scale;
  return samples;
}

// Writes `segment` into `signal` from `start`, growing nothing: the part beyond the end is dropped.
inline void Place(std::vector<double>& signal, size_t start, const std::vector<double>& segment)
{
  for (size_t i = 0; i < segment.size() && start + i < signal.size(); ++i)
    signal[start + i] = segment[i];
}

// The gain applied over [begin, end) in dB: 10 log10 of output energy over input energy.
inline double GainDb(const std::vector<double>& in, const std::vector<double>& out, size_t begin, size_t end)
{
  double inEnergy = 0.0;
  double outEnergy = 0.0;
  for (size_t i = begin; i < end && i < in.size() && i < out.size(); ++i)
  {
    inEnergy += in[i] * in[i];
    outEnergy += out[i] * out[i];
  }
  return 10.0 * std::log10((outEnergy + 1e-300) / (inEnergy + 1e-300));
}

} // namespace testsupport
