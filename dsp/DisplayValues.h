#pragma once

#include <atomic>

namespace kestrovanmixer::dsp
{

struct AutomixCore;

// What the editor shows of the audio side. The audio thread writes each value whole after a
// block; the user-interface thread reads them without a lock. The values are independent
// readings, so relaxed order suffices.
struct DisplayValues
{
  static_assert(std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

  std::atomic<float> rideDb{0.0f};
  std::atomic<float> gainDb{0.0f};
  std::atomic<float> speechLevelDb{-96.0f};
  std::atomic<float> autoFloorDb{-60.0f};
  std::atomic<bool> isLeader{false};
  std::atomic<bool> speechValid{false};

  // Audio thread, after AutomixCore::Process.
  void ShowCore(const AutomixCore& core, bool active, int ownSlot) noexcept;
  // Audio thread, for a block the core did not run (no slot or no sample rate yet).
  void ShowNoCore() noexcept;
};

} // namespace kestrovanmixer::dsp
