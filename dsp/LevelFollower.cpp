/*
 * Turns the follower's config into per-sample one-pole coefficients, a settle count and a floor
 * power, and reads both levels in dB, held at or above the floor.
 */
#include "dsp/LevelFollower.h"

#include <algorithm>
#include <cmath>

namespace kestrovanmixer::dsp
{

namespace
{

// Gives 1 - e^(-1/n) for a time constant of n samples, n at least 1, so 48 kHz and 2 s give about
// 1.04e-5.
float OnePole(float sampleRate, float seconds) noexcept
{
  return static_cast<float>(1.0 - std::exp(-1.0 / std::max(1.0f, sampleRate * seconds)));
}

// 10^-12: the least power a level is taken of, -120 dB.
constexpr double kLeastPower = 1e-12;

} // namespace

void LevelFollower::Configure(const LevelFollowerConfig& c) noexcept
{
  config = c;
  config.sampleRate = std::max(1.0f, c.sampleRate);
  meanSquareCoef = OnePole(config.sampleRate, config.meanSquareSeconds);
  riseCoef = OnePole(config.sampleRate, config.riseSeconds);
  fallCoef = OnePole(config.sampleRate, config.fallSeconds);
  settleSamples = static_cast<int32_t>(std::max(0.0f, config.settleSeconds) * config.sampleRate);
  floorPower = static_cast<float>(std::pow(10.0, config.floorDb / 10.0));
  // Clearing restarts the settle count and both averages from silence under the new coefficients.
  Clear();
}

void LevelFollower::Clear() noexcept
{
  meanSquare = level = 0.0f;
  count = 0;
}

float LevelFollower::MeanSquareDb() const noexcept
{
  if (!IsValid()) return config.floorDb;
  // The mean square is a power, hence 10 log10; the level is an amplitude, hence 20 log10 below.
  return std::max(config.floorDb,
                  static_cast<float>(10.0 * std::log10(std::max(kLeastPower, double{meanSquare}))));
}

float LevelFollower::LevelDb() const noexcept
{
  if (!IsValid()) return config.floorDb;
  return std::max(config.floorDb,
                  static_cast<float>(20.0 * std::log10(std::max(kLeastPower, double{level}))));
}

} // namespace kestrovanmixer::dsp
