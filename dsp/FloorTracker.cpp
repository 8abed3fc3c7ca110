/*
 * Configure turns seconds into tick counts and the slow coefficient; Update takes one level per
 * tick through pass-through, seeding and segment tracking.
 */
#include "dsp/FloorTracker.h"

#include <algorithm>
#include <cmath>

namespace kestrovanmixer::dsp
{

void FloorTracker::Configure(double tickSeconds, double windowSeconds, double slowSeconds,
                             double holdSeconds) noexcept
{
  // With a 2 s window and 1 ms ticks, 2 / 8 / 0.001 gives 250 ticks per segment and 2000 warm
  // ticks; at least 1.
  segmentTicks = std::max(1, static_cast<int32_t>(std::round(windowSeconds / kSegments / tickSeconds)));
  warmTicks = kSegments * segmentTicks;
  slowCoefficient = 1.0 - std::exp(-tickSeconds / slowSeconds);
  holdTicks = static_cast<int32_t>(std::ceil(holdSeconds / tickSeconds));
  Restart();
}

void FloorTracker::Restart() noexcept
{
  holdRemaining = holdTicks;
  initialised = false;
  segmentCount = ringIndex = warmCount = 0;
}

void FloorTracker::Update(float levelDb) noexcept
{
  if (holdRemaining > 0)
  {
    --holdRemaining;
    floorDb = slowFloorDb = levelDb;
    return;
  }
  // The first level after the hold fills every stored minimum, so the floor starts there rather
  // than at -140 dB.
  if (!initialised)
  {
    initialised = true;
    minima.fill(levelDb);
    currentMin = floorDb = slowFloorDb = levelDb;
    segmentCount = 0;
    return;
  }
  currentMin = std::min(levelDb, currentMin);
  if (++segmentCount >= segmentTicks)
  {
    minima[ringIndex] = currentMin;
    ringIndex = (ringIndex + 1) % kSegments;
    // The next segment starts from the present level, so the floor can rise once older, lower
    // minima leave the ring.
    currentMin = levelDb;
    segmentCount = 0;
  }
  floorDb = std::min(currentMin, *std::min_element(minima.begin(), minima.end()));
}

void FloorTracker::AdvanceSlowFloor(bool mayMove) noexcept
{
  if (initialised && warmCount < warmTicks)
  {
    ++warmCount;
    slowFloorDb = floorDb;
  }
  else if (mayMove && initialised)
  {
    slowFloorDb += static_cast<float>((floorDb - slowFloorDb) * slowCoefficient);
  }
}

} // namespace kestrovanmixer::dsp
