/*
 * Derives the rider's per-sample coefficients from the sample rate and restarts it; each
 * measurement turns the follower's readings into a speech level and a desired gain within the
 * agreed range.
 */
#include "dsp/LevelRider.h"

#include "dsp/LevelFollower.h"

#include <algorithm>
#include <cmath>

namespace kestrovanmixer::dsp
{

namespace
{

float OnePole(float samples) noexcept
{
  return static_cast<float>(1.0 - std::exp(-1.0 / std::max(1.0f, samples)));
}

} // namespace

void LevelRider::Configure(float rate) noexcept
{
  sampleRate = std::max(1.0f, rate);
  // The crest average moves once per 32 samples, so its time constant counts 32-sample steps.
  crestCoef = static_cast<float>(1.0 - std::exp(-32.0 / std::max(1.0f, sampleRate * crestSeconds)));
  upCoef = OnePole(sampleRate * upSeconds);
  downCoef = OnePole(sampleRate * downSeconds);
  maxStepDb = std::max(0.0f, maxRateDbPerSecond) / sampleRate;
  gateAttackCoef = OnePole(sampleRate * gateAttackSeconds);
  gateReleaseCoef = OnePole(sampleRate * gateReleaseSeconds);
  holdSamples = static_cast<int32_t>(std::max(0.0f, holdSeconds) * sampleRate);
  Restart();
}

void LevelRider::Restart() noexcept
{
  desiredDb = currentDb = 0.0f;
  // Negative marks the crest average unmeasured, so the first valid crest seeds it directly.
  averageCrestDb = -1.0f;
  envelope = outDb = 0.0f;
  holdCounter = 0;
  rangeDb = 0.0f;
}

void LevelRider::MeasureSpeech(const LevelFollower& follower, float tonePresence) noexcept
{
  const float msDb = follower.MeanSquareDb();
  const float absDb = follower.LevelDb();
  if (follower.IsValid() && std::isfinite(msDb) && std::isfinite(absDb))
  {
    speechValid = true;
    const float crest = std::max(0.0f, absDb - msDb);
    averageCrestDb = averageCrestDb < 0.0f ? crest : averageCrestDb + (crest - averageCrestDb) * crestCoef;
    speechDb = msDb + std::clamp(crest - averageCrestDb, 0.0f, std::max(0.0f, crestLimitDb));
  }
  else
  {
    speechValid = false;
  }
  freeze = tonePresence > 0.0f;
  // Boosts are capped at rangeDb and cuts at cutFactor (at least 1) times it; without valid speech
  // or a positive range the rider asks for 0 dB.
  if (speechValid && rangeDb > 0.0f)
    desiredDb = std::clamp(targetDb - speechDb, -std::max(1.0f, cutFactor) * rangeDb, rangeDb);
  else
    desiredDb = 0.0f;
}

} // namespace kestrovanmixer::dsp
