#pragma once

#include <cmath>
#include <cstdint>

namespace kestrovanmixer::dsp
{

struct LevelFollowerConfig
{
  float sampleRate = 48000.0f;
  float meanSquareSeconds = 2.0f;
  float gateThreshold = 0.5f;
  float settleSeconds = 0.3f;
  float floorDb = -96.0f;
  float riseSeconds = 0.001f;
  float fallSeconds = 0.15f;
};

// Gated level follower, one sample at a time, moving only while the gate value is above the
// threshold:
//   meanSquare += (x^2 - meanSquare) * meanSquareCoef
//   level      += (|x| - level) * (|x| > level ? riseCoef : fallCoef)
// Its reading is valid once it has settled and the mean square stands above the floor.
struct LevelFollower
{
  LevelFollowerConfig config;
  float floorPower = 0.0f;
  float meanSquareCoef = 0.0f;
  float riseCoef = 1.0f;
  float fallCoef = 1.0f;
  int32_t settleSamples = 0;
  float meanSquare = 0.0f;
  float level = 0.0f;
  uint32_t count = 0;

  void Configure(const LevelFollowerConfig& c) noexcept;
  void Clear() noexcept;

  void Update(float x, float gate) noexcept
  {
    if (!(gate > config.gateThreshold)) return;
    if (!std::isfinite(x)) x = 0.0f;
    meanSquare += (x * x - meanSquare) * meanSquareCoef;
    const float magnitude = x < 0.0f ? -x : x;
    level += (magnitude - level) * (magnitude > level ? riseCoef : fallCoef);
    if (count < (1u << 30)) ++count;
  }

  bool IsValid() const noexcept
  {
    return count >= static_cast<uint32_t>(settleSamples) && meanSquare > floorPower;
  }
  // max(floor, 10 log10 meanSquare) when valid, else the floor.
  float MeanSquareDb() const noexcept;
  // max(floor, 20 log10 level) when valid, else the floor.
  float LevelDb() const noexcept;
};

} // namespace kestrovanmixer::dsp
