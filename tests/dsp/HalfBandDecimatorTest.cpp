#include "dsp/HalfBandDecimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kestrovanmixer::dsp
{
namespace
{

// 2048 outputs for a sine of `periods` periods in 4096 input samples, once the filter has filled: they
// hold whole periods, so their mean square is the sine's exactly.
std::vector<float> Decimate(HalfBandDecimator& decimator, int periods)
{
  constexpr int kSkipped = 64; // more than the filter's length
  std::vector<float> outputs;
  for (int i = 0; i < kSkipped + 4096; ++i)
  {
    float y = 0.0f;
    const double phase = 2.0 * std::numbers::pi * periods * i / 4096.0;
    if (decimator.Push(static_cast<float>(std::sin(phase)), y) && i >= kSkipped) outputs.push_back(y);
  }
  return outputs;
}

double GainDb(const std::vector<float>& outputs)
{
  double sum = 0.0;
  for (float y : outputs)
    sum += double{y} * y;
  return 10.0 *
         std::log10(sum / static_cast<double>(outputs.size()) / 0.5); // a unit sine's mean square is 1/2
}

// Up to an eighth of the input rate (the 12 kHz the detector analyses, out of 96 kHz) the gain is flat; from
// three eighths on, where a tone would fold back below an eighth of the output rate, it is far down.
TEST(HalfBandDecimator, PassesTheLowerQuarterAndStopsWhatWouldFoldIntoIt)
{
  // A constant comes out as itself.
  HalfBandDecimator constant;
  float y = 0.0f;
  for (int i = 0; i < 2 * HalfBandDecimator::kTaps; ++i)
    constant.Push(1.0f, y);
  EXPECT_NEAR(y, 1.0f, 1e-6f);
  // Periods in 4096 input samples: 41 is 0.01 of the input rate, 512 an eighth, 1536 three eighths.
  for (const int periods : {41, 205, 410, 512})
  {
    SCOPED_TRACE(periods);
    HalfBandDecimator decimator;
    EXPECT_NEAR(GainDb(Decimate(decimator, periods)), 0.0, 0.0003);
  }
  for (const int periods : {1536, 1638, 1843, 2007})
  {
    SCOPED_TRACE(periods);
    HalfBandDecimator decimator;
    EXPECT_LT(GainDb(Decimate(decimator, periods)), -95.0);
  }
}

TEST(HalfBandDecimator, GivesEverySecondSampleAndForgetsOnReset)
{
  HalfBandDecimator decimator;
  std::vector<int> outputAt;
  for (int i = 1; i <= 10; ++i)
  {
    float y = 0.0f;
    if (decimator.Push(1.0f, y)) outputAt.push_back(i);
  }
  EXPECT_EQ(outputAt, (std::vector<int>{2, 4, 6, 8, 10}));

  // After a reset the stream starts from silence, and the next output is again on the second sample.
  decimator.Reset();
  float y = -1.0f;
  EXPECT_FALSE(decimator.Push(0.0f, y));
  EXPECT_TRUE(decimator.Push(0.0f, y));
  EXPECT_EQ(y, 0.0f);
}

} // namespace
} // namespace kestrovanmixer::dsp
