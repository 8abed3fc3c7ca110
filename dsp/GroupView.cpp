#include "dsp/GroupView.h"

#include <cmath>

namespace kestrovanmixer::dsp
{

namespace
{

constexpr const char* kDefaultStripName = "KESTROVAN-MIXER";

} // namespace

void GroupView::Attach(GroupTable& t, double periodSeconds, double windowSeconds) noexcept
{
  if (table != &t) ResetTracking(Tracking{});
  table = &t;
  if (periodSeconds > 0.0 && windowSeconds >= 0.0)
    staleLimit = static_cast<uint64_t>(windowSeconds / periodSeconds + 0.5);
}

void GroupView::ResetTracking(const Tracking& entry) noexcept
{
  tracking.fill(entry);
}

GroupStrips GroupView::CollectStrips(int group, uint64_t projectKey, int ownSlot, uint64_t& largestRequest,
                                     int& leaderSlot)
{
  GroupStrips strips;
  if (table == nullptr) return strips;
  for (int slot = 0; slot < kGroupSlots; ++slot)
  {
    MemberState state;
    uint32_t generation = 0;
    if (!ReadLiveMember(slot, state, generation)) continue;
    if (!state.active || state.group != group || state.projectKey != projectKey) continue;

    const uint64_t request = state.leadershipRequest;
    if (request > largestRequest || (request != 0 && request == largestRequest && slot < leaderSlot))
    {
      largestRequest = request;
      leaderSlot = slot;
    }

    GroupStripMember member;
    TrackLabelBlock label;
    const bool labelRead = table->slots[slot].ReadLabelBlock(generation, label);
    member.name = labelRead && label.name[0] != '\0' ? std::string(label.name.data()) : kDefaultStripName;
    member.hasColour = labelRead && (label.colour & kLabelHasColour) != 0;
    if (member.hasColour)
      member.colour =
          StripColour{255, static_cast<uint8_t>(label.colour >> 16), static_cast<uint8_t>(label.colour >> 8),
                      static_cast<uint8_t>(label.colour)};
    member.gainDb = std::isfinite(state.gainDb) ? state.gainDb : 0.0f;
    member.isSelf = slot == ownSlot;
    strips.ownSlotSeen = strips.ownSlotSeen || member.isSelf;
    strips.members.push_back(std::move(member));
    strips.slots.push_back(slot);
  }
  return strips;
}

} // namespace kestrovanmixer::dsp
