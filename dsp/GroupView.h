#pragma once

#include "dsp/GroupTable.h"
#include "dsp/MemberState.h"

#include <array>
#include <bit>
#include <cstdint>

namespace kestrovanmixer::dsp
{

// A member stays alive while its published tick changed within this window of the reader's ticks.
inline constexpr double kLivenessWindowSeconds = 0.1;

// One reader's private view of the table: tells members that still publish from those that
// stopped. Belongs to one thread (the audio thread's view, or the editor's).
//
// `now` is the reader's tick and must never go back, or a member that stopped long ago would
// look fresh again once `now` catches up with the tick at which it was last seen.
struct GroupView
{
  struct Tracking
  {
    uint32_t generation = 0;
    uint64_t lastTick = 0;   // the member's tick last seen
    uint64_t lastChange = 0; // the reader's `now` when that tick was first seen
  };

  GroupTable* table = nullptr;
  uint64_t staleLimit = 100;
  uint64_t now = 0;
  std::array<Tracking, kGroupSlots> tracking{};

  // Host thread, processing stopped. A first attach (or one to another table) clears the
  // tracking; attaching again to the same table keeps it, since `now` runs on.
  void Attach(GroupTable& t, double periodSeconds, double windowSeconds) noexcept;
  void ResetTracking(const Tracking& entry) noexcept;

  // Audio thread, wait-free: visitor(slot, const MemberState&) for every live, published member, in
  // ascending slot order. Only the claimed slots are read.
  template <typename Visitor>
  void ForEachMember(Visitor&& visitor) noexcept
  {
    if (table == nullptr) return;
    for (uint64_t claimed = table->claimed.load(std::memory_order_acquire); claimed != 0;
         claimed &= claimed - 1)
    {
      const int slot = std::countr_zero(claimed);
      MemberState state;
      uint32_t generation = 0;
      if (ReadLiveMember(slot, state, generation)) visitor(slot, state);
    }
  }

  // The view's thread, wait-free: the slot's member state when it is published and still alive.
  bool ReadLiveMember(int slot, MemberState& state, uint32_t& generation) noexcept
  {
    return table->slots[slot].ReadAudioBlock(state, generation) && state.published &&
           IsAlive(slot, generation, state.tick);
  }

private:
  bool IsAlive(int slot, uint32_t generation, uint64_t tick) noexcept
  {
    Tracking& entry = tracking[slot];
    if (entry.generation == generation && entry.lastTick == tick) return now - entry.lastChange <= staleLimit;
    entry = Tracking{generation, tick, now};
    return true;
  }
};

} // namespace kestrovanmixer::dsp
