#include "dsp/HalfBandDecimator.h"

#include <cmath>
#include <numbers>

namespace kestrovanmixer::dsp
{
namespace
{

// Kaiser window shape: beta 10 gives about 100 dB of stopband for this length.
constexpr double kKaiserBeta = 10.0;

// The modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x)
{
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; term > 1e-17 * sum; ++k)
  {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

} // namespace

HalfBandDecimator::HalfBandDecimator()
{
  std::array<double, (kCentre + 1) / 2> taps{};
  double sum = 0.0;
  for (int j = 1; j <= kCentre; j += 2)
  {
    const double t = 0.5 * j;
    const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
    const double r = static_cast<double>(j) / kCentre;
    const double window = BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / BesselI0(kKaiserBeta);
    taps[static_cast<std::size_t>(j / 2)] = 0.5 * sinc * window;
    sum += 2.0 * taps[static_cast<std::size_t>(j / 2)];
  }
  // The centre tap gives 0.5 at 0 Hz; the odd taps together the other half.
  for (std::size_t i = 0; i < taps.size(); ++i)
    oddTaps[i] = static_cast<float>(taps[i] * 0.5 / sum);
}

void HalfBandDecimator::Reset() noexcept
{
  history.fill(0.0f);
  position = 0;
  odd = false;
}

} // namespace kestrovanmixer::dsp
