#pragma once

namespace kestrovanmixer::dsp
{

// The Input gain, smoothed in the linear domain once per frame (all channels together):
//   current += (target - current) * coefficient, snapped to target within 1e-9 of it.
// At exactly unity it touches no sample; a settled gain is applied without smoothing.
struct InputGainStage
{
  double coefficient = 1.0;
  double current = 1.0;
  double target = 1.0;
  double targetDb = 0.0;

  // Host thread: a 10 ms time constant at `sampleRate` (48 kHz when it is unknown).
  void Prepare(double sampleRate) noexcept;
  // Audio thread.
  void Process(double* const* channels, int nChannels, int nFrames, double dB) noexcept;
};

} // namespace kestrovanmixer::dsp
