#pragma once

#include <array>
#include <cstdint>

namespace kestrovanmixer::dsp
{

// Minimum-statistics noise floor, one value (dB) per control tick. The window is cut into 8
// segments; the floor is the least of the present segment's minimum and the 8 last segment
// minima, so it follows a fall at once and a rise only after a whole window (8 to 9 segments).
// For `holdTicks` after a configuration or restart the input passes straight through.
//
// The slow floor follows the floor with a one-pole per tick when the control tick allows it:
//   slowFloorDb += (floorDb - slowFloorDb) * slowCoefficient
struct FloorTracker
{
  static constexpr int kSegments = 8;

  std::array<float, kSegments> minima{};
  double slowCoefficient = 1.0;
  int32_t segmentTicks = 1;
  int32_t segmentCount = 0;
  int32_t ringIndex = 0;
  int32_t holdTicks = 0;
  int32_t holdRemaining = 0;
  int32_t warmTicks = kSegments;
  int32_t warmCount = 0;
  bool initialised = false;
  float currentMin = -140.0f;
  float floorDb = -140.0f;
  float slowFloorDb = -140.0f;

  void Configure(double tickSeconds, double windowSeconds, double slowSeconds, double holdSeconds) noexcept;
  // Starts tracking afresh; the outputs keep their values until the pass-through sets them.
  void Restart() noexcept;
  void Update(float levelDb) noexcept;
  // The slow floor copies the floor during the first window after the tracker fills, and
  // afterwards follows it only when `mayMove`.
  void AdvanceSlowFloor(bool mayMove) noexcept;
};

} // namespace kestrovanmixer::dsp
