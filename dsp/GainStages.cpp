/*
 * Two one-pole gain smoothers applied per sample: the input stage follows a linear gain derived
 * from dB, the output stage follows a clamped dB value and converts it each sample. Each applies a
 * steady gain in one pass once settled.
 */
#include "dsp/InputGainStage.h"
#include "dsp/OutputGainStage.h"

#include <algorithm>
#include <cmath>

namespace kestrovanmixer::dsp
{

namespace
{

// The stages' coefficients are computed at this rate before the host gives one.
constexpr double kFallbackSampleRate = 48000.0;
constexpr double kInputSmoothingSeconds = 0.01;
// The output gain moves with 3 time constants in 20 ms.
constexpr double kOutputSmoothingSeconds = 0.02;
constexpr double kOutputTimeConstants = 3.0;

double UsableRate(double sampleRate) noexcept
{
  return sampleRate > 0.0 ? sampleRate : kFallbackSampleRate;
}

void Scale(double* const* channels, int nChannels, int nFrames, double gain) noexcept
{
  for (int c = 0; c < nChannels; ++c)
    for (int i = 0; i < nFrames; ++i)
      channels[c][i] *= gain;
}

} // namespace

void InputGainStage::Prepare(double sampleRate) noexcept
{
  // One time constant per 10 ms: at 48 kHz the coefficient is 1 - exp(-1/480), about 0.00208 per
  // sample.
  coefficient = 1.0 - std::exp(-1.0 / (UsableRate(sampleRate) * kInputSmoothingSeconds));
}

void InputGainStage::Process(double* const* channels, int nChannels, int nFrames, double dB) noexcept
{
  if (dB != targetDb) // also when either is a NaN
  {
    targetDb = dB;
    // dB * 0.05 is dB / 20, so -6 dB gives a linear gain of about 0.501.
    target = std::pow(10.0, dB * 0.05);
  }
  if (current == target)
  {
    if (current != 1.0) Scale(channels, nChannels, nFrames, current);
    return;
  }
  for (int i = 0; i < nFrames; ++i)
  {
    current += (target - current) * coefficient;
    // Snapping to the target within a billionth of it lets later blocks take the cheaper steady
    // path.
    if (std::abs(target - current) < target * 1e-9) current = target;
    for (int c = 0; c < nChannels; ++c)
      channels[c][i] *= current;
  }
}

void OutputGainStage::Prepare(double sampleRate) noexcept
{
  // Three time constants per 20 ms: at 48 kHz, 1 - exp(-3/960), about 0.00312 per sample.
  coefficient = 1.0 - std::exp(-kOutputTimeConstants / (UsableRate(sampleRate) * kOutputSmoothingSeconds));
}

void OutputGainStage::JumpTo(double dB) noexcept
{
  // Setting current and target together makes the next Process apply the gain without a ramp.
  currentDb = targetDb = std::clamp(dB, kMinDb, kMaxDb);
}

void OutputGainStage::SetTargetDb(double dB) noexcept
{
  targetDb = std::clamp(dB, kMinDb, kMaxDb);
}

void OutputGainStage::Process(double* const* channels, int nChannels, int nFrames) noexcept
{
  if (currentDb == targetDb)
  {
    if (currentDb != 0.0) Scale(channels, nChannels, nFrames, std::pow(10.0, currentDb / 20.0));
    return;
  }
  for (int i = 0; i < nFrames; ++i)
  {
    currentDb += (targetDb - currentDb) * coefficient;
    // Snapping within 0.001 dB lets later blocks take the steady path; the smoothing runs in dB,
    // so pow is evaluated for each sample while ramping.
    if (std::abs(targetDb - currentDb) < 0.001) currentDb = targetDb;
    const double gain = std::pow(10.0, currentDb / 20.0);
    for (int c = 0; c < nChannels; ++c)
      channels[c][i] *= gain;
  }
}

} // namespace kestrovanmixer::dsp
