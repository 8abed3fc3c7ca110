// The detector's audio-thread work must never allocate: this program's operator new counts every call.

#include "dsp/ToneDetector.h"
#include "tone_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> gAllocations{0};
} // namespace

// GCC takes these replacements for a mismatched pair once it inlines them into each other's callers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
  return operator new(size);
}
void operator delete(void* p) noexcept
{
  std::free(p);
}
void operator delete[](void* p) noexcept
{
  operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  operator delete(p);
}
#pragma GCC diagnostic pop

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
  detector.Configure(SlotConfig(rate, 0));

  const long before = gAllocations.load(std::memory_order_relaxed);
  bool flagged = false;
  for (const float x : input)
  {
    detector.PushSample(x);
    flagged = flagged || detector.toneDetected;
  }
  detector.Reset();
  const long after = gAllocations.load(std::memory_order_relaxed);
  EXPECT_TRUE(flagged);
  EXPECT_EQ(after - before, 0);
}

} // namespace
} // namespace kestrovanmixer::dsp
