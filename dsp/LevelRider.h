#pragma once

#include <cstdint>

namespace kestrovanmixer::dsp
{

struct LevelFollower;

// Rides the leading member's speech level towards a target, one sample at a time:
//   currentDb += clamp((desiredDb - currentDb) * (rising ? upCoef : downCoef), +-maxStepDb)
//   envelope  follows the gate (attack, hold, release); outDb = currentDb * envelope
// While `freeze` is set (a tone is present) neither the gain nor the output may rise.
struct LevelRider
{
  float sampleRate = 48000.0f;
  float targetDb = -20.0f;
  float cutFactor = 1.5f;
  float upSeconds = 1.1f;
  float downSeconds = 0.3f;
  float crestSeconds = 1.0f;
  float crestLimitDb = 8.0f;
  float maxRateDbPerSecond = 24.0f;
  float gateThreshold = 0.5f;
  float gateAttackSeconds = 0.004f;
  float holdSeconds = 0.1f;
  float gateReleaseSeconds = 0.06f;

  float rangeDb = 0.0f; // largest boost, the agreed Ride
  float speechDb = 0.0f;
  float desiredDb = 0.0f;
  float currentDb = 0.0f;
  float averageCrestDb = -1.0f; // negative: not yet measured

  float crestCoef = 1.0f;
  float upCoef = 1.0f;
  float downCoef = 1.0f;
  float maxStepDb = 0.0f;
  float gateAttackCoef = 1.0f;
  float gateReleaseCoef = 1.0f;
  int32_t holdSamples = 0;

  float envelope = 0.0f;
  float outDb = 0.0f;
  int32_t holdCounter = 0;
  bool speechValid = false;
  bool freeze = false;

  // Host thread: derives the coefficients for `rate` and restarts.
  void Configure(float rate) noexcept;
  void Restart() noexcept;

  // Every 32nd sample while riding: speech level from the follower (mean square plus the rise
  // of the crest factor over its running average, at most crestLimitDb), then the desired gain.
  void MeasureSpeech(const LevelFollower& follower, float tonePresence) noexcept;

  void Update(float gate) noexcept
  {
    if (!(freeze && desiredDb > currentDb))
    {
      const bool rising = desiredDb > currentDb;
      float step = (desiredDb - currentDb) * (rising ? upCoef : downCoef);
      step = step > maxStepDb ? maxStepDb : (step < -maxStepDb ? -maxStepDb : step);
      currentDb += step;
      const float left = desiredDb - currentDb;
      if ((left < 0.0f ? -left : left) < 0.0001f) currentDb = desiredDb;
    }
    float nextEnvelope = envelope;
    if (gate > gateThreshold)
    {
      holdCounter = holdSamples;
      nextEnvelope += (1.0f - nextEnvelope) * gateAttackCoef;
    }
    else
    {
      if (holdCounter > 0) --holdCounter;
      if (holdCounter == 0) nextEnvelope += (0.0f - nextEnvelope) * gateReleaseCoef;
    }
    const float out = currentDb * nextEnvelope;
    if (freeze && out > outDb) return; // keep the old envelope and output
    envelope = nextEnvelope;
    outDb = out;
  }
};

} // namespace kestrovanmixer::dsp
