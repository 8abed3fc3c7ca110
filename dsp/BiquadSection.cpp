/*
 * Builds Audio EQ Cookbook high- and low-pass sections: Design computes the normalised angle,
 * alpha and the feedback terms already divided by a0, and each constructor adds its own
 * feed-forward terms over the same a0.
 */
#include "dsp/BiquadSection.h"

#include <cmath>
#include <numbers>

namespace kestrovanmixer::dsp
{

namespace
{

struct CookbookTerms
{
  double cosW0;
  double a0;
  double a1;
  double a2;
};

CookbookTerms Design(double hz, double q, double sampleRate) noexcept
{
  const double w0 = 2.0 * std::numbers::pi * hz / sampleRate;
  const double alpha = std::sin(w0) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  return CookbookTerms{std::cos(w0), a0, -2.0 * std::cos(w0) / a0, (1.0 - alpha) / a0};
}

} // namespace

BiquadSection BiquadSection::HighPass(double hz, double q, double sampleRate) noexcept
{
  const CookbookTerms p = Design(hz, q, sampleRate);
  BiquadSection s;
  // The b terms are divided by a0 here, so the section can run with a0 as 1; their sum is 0, which
  // gives zero gain at DC.
  s.b0 = s.b2 = (1.0 + p.cosW0) / 2.0 / p.a0;
  s.b1 = -(1.0 + p.cosW0) / p.a0;
  s.a1 = p.a1;
  s.a2 = p.a2;
  return s;
}

BiquadSection BiquadSection::LowPass(double hz, double q, double sampleRate) noexcept
{
  const CookbookTerms p = Design(hz, q, sampleRate);
  BiquadSection s;
  s.b0 = s.b2 = (1.0 - p.cosW0) / 2.0 / p.a0;
  s.b1 = (1.0 - p.cosW0) / p.a0;
  s.a1 = p.a1;
  s.a2 = p.a2;
  return s;
}

} // namespace kestrovanmixer::dsp
