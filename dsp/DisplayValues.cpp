/*
 * Copies the core's gain, ride, leadership, speech level and automatic floor into the editor's
 * atomics, or resets the shown gain, ride and leader flag when no core ran.
 */
#include "dsp/DisplayValues.h"

#include "dsp/AutomixCore.h"

namespace kestrovanmixer::dsp
{

void DisplayValues::ShowCore(const AutomixCore& core, bool active, int ownSlot) noexcept
{
  constexpr auto order = std::memory_order_relaxed;
  gainDb.store(core.gainDb, order);
  rideDb.store(core.rideShownDb, order);
  isLeader.store(active && core.share.leaderSlot == ownSlot, order);
  speechValid.store(core.speechFollower.IsValid(), order);
  speechLevelDb.store(core.speechFollower.MeanSquareDb(), order);
  autoFloorDb.store(core.fullBandFloor.floorDb + AutomixCore::kAutoFloorAboveNoiseDb, order);
}

void DisplayValues::ShowNoCore() noexcept
{
  constexpr auto order = std::memory_order_relaxed;
  // The speech level, its validity and the automatic floor keep their last shown values.
  rideDb.store(0.0f, order);
  gainDb.store(0.0f, order);
  isLeader.store(false, order);
}

} // namespace kestrovanmixer::dsp
