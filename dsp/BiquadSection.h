#pragma once

namespace kestrovanmixer::dsp
{

// One second-order section, transposed direct form II (a0 normalised to 1):
//   y = b0 x + z1;  z1 = b1 x - a1 y + z2;  z2 = b2 x - a2 y
// Constructed as the identity.
struct BiquadSection
{
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double z1 = 0.0;
  double z2 = 0.0;

  double Process(double x) noexcept
  {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }

  void Clear() noexcept { z1 = z2 = 0.0; }

  // Audio EQ Cookbook high- and low-pass sections at `hz` with quality `q`.
  static BiquadSection HighPass(double hz, double q, double sampleRate) noexcept;
  static BiquadSection LowPass(double hz, double q, double sampleRate) noexcept;
};

} // namespace kestrovanmixer::dsp
