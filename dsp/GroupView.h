#pragma once

#include "dsp/GroupTable.h"
#include "dsp/MemberState.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrovanmixer::dsp
{

// A member stays alive while its published tick changed within this window of the reader's ticks.
inline constexpr double kLivenessWindowSeconds = 0.1;

struct StripColour
{
  uint8_t alpha = 255;
  uint8_t red = 185;
  uint8_t green = 185;
  uint8_t blue = 185;
};

// One entry of the editor's list of group members.
struct GroupStripMember
{
  std::string name;
  StripColour colour;
  bool hasColour = false;
  float gainDb = 0.0f;
  bool isLeader = false;
  bool isSelf = false;
};

// The members of one group, in ascending slot order, for the editor.
struct GroupStrips
{
  std::vector<GroupStripMember> members;
  std::vector<int> slots; // parallel to members
  bool ownSlotSeen = false;
};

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

  // User-interface thread; allocates. The live, active members of `group` in `projectKey`.
  // `largestRequest` and `leaderSlot` carry the leadership search (start them at 0 and -1).
  GroupStrips CollectStrips(int group, uint64_t projectKey, int ownSlot, uint64_t& largestRequest,
                            int& leaderSlot);

private:
  bool ReadLiveMember(int slot, MemberState& state, uint32_t& generation) noexcept
  {
    return table->slots[slot].ReadAudioBlock(state, generation) && state.published &&
           IsAlive(slot, generation, state.tick);
  }
  bool IsAlive(int slot, uint32_t generation, uint64_t tick) noexcept
  {
    Tracking& entry = tracking[slot];
    if (entry.generation == generation && entry.lastTick == tick) return now - entry.lastChange <= staleLimit;
    entry = Tracking{generation, tick, now};
    return true;
  }
};

} // namespace kestrovanmixer::dsp
