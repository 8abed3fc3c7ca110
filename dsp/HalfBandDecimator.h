#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrovanmixer::dsp
{

// Halves a stream's sample rate: a linear-phase half-band low-pass, then every second sample.
//   y[m] = 0.5 x[2m - 13] + sum over odd j of h[j] (x[2m - 13 - j] + x[2m - 13 + j]),  j = 1, 3 ... 13
// The 27 taps are a half-band sinc under a Kaiser window (beta 10), its odd taps scaled so that the gain at
// 0 Hz is 1: flat within 0.0002 dB up to an eighth of the input rate, at least 96 dB down from three
// eighths on, so nothing above the output's Nyquist frequency folds back into its lower half. The delay is
// 13 input samples.
//
// A plain record: Reset and Push are wait-free and allocate nothing.
struct HalfBandDecimator
{
  static constexpr int kTaps = 27;
  static constexpr int kCentre = kTaps / 2;
  static constexpr int kHistory = 32; // a power of two of at least kTaps

  // Builds the taps; any thread.
  HalfBandDecimator();
  // Forgets the stream: the next samples enter silence.
  void Reset() noexcept;
  // Takes one sample; on every second one, true with the next output in `out`.
  bool Push(float x, float& out) noexcept
  {
    history[position] = x;
    history[position + kHistory] = x;
    position = (position + 1) % kHistory;
    odd = !odd;
    if (odd) return false;
    // The newest kTaps samples, oldest first.
    const float* w = &history[static_cast<std::size_t>(position + kHistory - kTaps)];
    float sum = 0.5f * w[kCentre];
    for (int j = 1; j <= kCentre; j += 2)
      sum += oddTaps[static_cast<std::size_t>(j / 2)] * (w[kCentre - j] + w[kCentre + j]);
    out = sum;
    return true;
  }

  // h[j] for j = 1, 3 ... 13 (the even ones but the centre are 0).
  std::array<float, (kCentre + 1) / 2> oddTaps{};
  // Each sample twice, kHistory apart, so that the newest kTaps always lie side by side.
  std::array<float, 2 * kHistory> history{};
  int position = 0;
  bool odd = false;
};

} // namespace kestrovanmixer::dsp
