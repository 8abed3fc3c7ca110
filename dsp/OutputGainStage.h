#pragma once

namespace kestrovanmixer::dsp
{

// The Output gain, smoothed in the dB domain once per frame:
//   currentDb += (targetDb - currentDb) * coefficient, snapped within 0.001 dB.
// At exactly 0 dB it touches no sample.
struct OutputGainStage
{
  static constexpr double kMinDb = -24.0;
  static constexpr double kMaxDb = 24.0;

  double currentDb = 0.0;
  double targetDb = 0.0;
  double coefficient = 0.1;

  // Host thread: a time constant of 20 ms / 3 at `sampleRate` (48 kHz when it is unknown).
  void Prepare(double sampleRate) noexcept;
  // Host thread: starts at `dB` (clamped) without a ramp.
  void JumpTo(double dB) noexcept;
  // Audio thread: the gain the next Process glides to, clamped to the parameter's range.
  void SetTargetDb(double dB) noexcept;
  void Process(double* const* channels, int nChannels, int nFrames) noexcept;
};

} // namespace kestrovanmixer::dsp
