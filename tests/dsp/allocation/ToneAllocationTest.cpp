// The detector's audio-thread work must never allocate: this program's operator new counts every call.

#include "../ToneTestSupport.h"
#include "dsp/ToneDetector.h"

#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace kestrovanmixer::dsp
{
namespace
{

TEST(ToneDetectorRealtime, PushSampleAndResetNeverAllocate)
{
  using namespace tone_test;
  static_assert(noexcept(std::declval<ToneDetector&>().PushSample(0.0f)));
  static_assert(noexcept(std::declval<ToneDetector&>().Reset()));
  const double rate = 48000.0;
  // A tone that is flagged, then noise, then a harmonic wave: every branch of the decision runs.
  const auto input = Concat({Sine(rate, 1.0, 440.0), WhiteNoise(rate, 0.5, 0.1, 5),
                             Harmonics(rate, 0.5, 220.0, 0.3, [](int h) { return 1.0 / h; })});
  ToneDetector detector;
  detector.Configure(ToneConfigForSlot(rate, 0));

  const long before = testsupport::AllocationCount();
  bool flagged = false;
  for (const float x : input)
  {
    detector.PushSample(x);
    flagged = flagged || detector.toneDetected;
  }
  detector.Reset();
  const long after = testsupport::AllocationCount();
  EXPECT_TRUE(flagged);
  EXPECT_EQ(after - before, 0);
}

} // namespace
} // namespace kestrovanmixer::dsp
