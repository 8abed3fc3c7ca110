#pragma once
// The settings a group agrees on (Range, Ride and Target) as one member links its own to the
// group's: a revision that local changes raise, the agreed values that the audio thread publishes
// after every block, and their adoption on the user-interface thread.

#include <atomic>
#include <cstdint>
#include <optional>

#include "plugin/Parameters.h"

class KestrovanMixerProbe;

namespace kestrovanmixer::plugin
{

class LinkedSettings
{
public:
  // The group's agreed settings as the audio thread published them.
  struct Agreed
  {
    uint64_t revision = 0;
    float range = 10.f, ride = 0.f, target = -20.f;
    // At this member's own revision the agreed values are another member's: it lost the tie.
    bool tieLost = false;
    bool operator==(const Agreed&) const = default;
  };

  static constexpr bool IsLinked(int paramIdx)
  {
    return paramIdx == kParamRange || paramIdx == kParamRide || paramIdx == kParamTarget;
  }

  // Any thread (the audio thread for host automation), wait-free: a local change of a linked
  // setting. A value that differs from the agreed one raises the own revision past both itself and
  // the group's; the new revision, or nothing when none was raised.
  std::optional<uint64_t> Raise(int paramIdx, double value) noexcept;
  // Audio thread: the revision of the settings the block reads after it.
  uint64_t Revision() const noexcept { return mSettingsRevision.load(std::memory_order_acquire); }
  // Audio thread, after a block the core ran active: the agreed values, then the revision that
  // announces them.
  void Publish(const Agreed& agreed) noexcept;
  // User-interface thread, once per idle tick: the agreement to take over as host edits, or
  // nothing. Only what two ticks in a row see alike is adopted: a value seen in passing (another
  // member's slot unreadable for a tick, two edits meeting) never reaches the host. The own revision
  // then becomes the agreed one.
  std::optional<Agreed> Adopt() noexcept;

private:
  friend class ::KestrovanMixerProbe;

  // Raised by both threads (an atomic maximum); read by the audio thread for every block.
  std::atomic<uint64_t> mSettingsRevision{0};
  // The group's agreed settings: written by the audio thread, read by the user-interface thread.
  std::atomic<uint64_t> mGroupRevision{0};
  std::atomic<float> mGroupRange{10.f};
  std::atomic<float> mGroupRide{0.f};
  std::atomic<float> mGroupTarget{-20.f};
  std::atomic<bool> mGroupTieLost{false};
  // The agreement as the last idle tick saw it (user-interface thread).
  Agreed mLastSeenAgreement;

  static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<float>::is_always_lock_free);
};

} // namespace kestrovanmixer::plugin
