/*
 * Builds what the METERS view shows for this instance's group. ReadGroupPanel attaches the
 * editor's own view of the process-wide group table on first use and sets that view's clock from
 * this instance's last published tick. CollectStrips then walks every slot for live, active
 * members with the same group and project key, taking each one's label, colour and gain and
 * searching for the leader. Back in ReadGroupPanel, the leader is marked and this instance is put
 * first if its own slot was not found. The label gets a FULL or ALONE warning when one applies.
 */
#include "plugin/GroupStrips.h"

#include <algorithm>
#include <cmath>

#include "dsp/GroupTable.h"
#include "plugin/KestrovanMixer.h"

namespace kestrovanmixer::plugin
{

namespace
{

// Shown for a member whose label block could not be read or whose name is empty.
constexpr const char* kDefaultStripName = "KESTROVAN-MIXER";

} // namespace

GroupStrips CollectStrips(dsp::GroupView& view, int group, uint64_t projectKey, int ownSlot,
                          uint64_t& largestRequest, int& leaderSlot)
{
  using namespace dsp;
  GroupStrips strips;
  // A view that is not attached to a table yields no strips.
  if (view.table == nullptr) return strips;
  for (int slot = 0; slot < kGroupSlots; ++slot)
  {
    MemberState state;
    uint32_t generation = 0;
    // The generation read here is handed to the label read below for the same slot.
    if (!view.ReadLiveMember(slot, state, generation)) continue;
    if (!state.active || state.group != group || state.projectKey != projectKey) continue;

    const uint64_t request = state.leadershipRequest;
    // The largest nonzero request wins, and a tie goes to the lower slot. Requests of 5 at slot 2
    // and 5 at slot 7 give slot 2. A request of 0 never wins, so leaderSlot stays -1 when no
    // member has asked.
    if (request > largestRequest || (request != 0 && request == largestRequest && slot < leaderSlot))
    {
      largestRequest = request;
      leaderSlot = slot;
    }

    GroupStripMember member;
    TrackLabelBlock label;
    const bool labelRead = view.table->slots[slot].ReadLabelBlock(generation, label);
    member.name = labelRead && label.name[0] != '\0' ? std::string(label.name.data()) : kDefaultStripName;
    member.hasColour = labelRead && (label.colour & kLabelHasColour) != 0;
    // The colour sits in the low 24 bits as red, green and blue. For example, 0x15E879 gives 21,
    // 232 and 121.
    if (member.hasColour)
      member.colour =
          StripColour{255, static_cast<uint8_t>(label.colour >> 16), static_cast<uint8_t>(label.colour >> 8),
                      static_cast<uint8_t>(label.colour)};
    // A NaN or infinite gain is shown as 0 dB.
    member.gainDb = std::isfinite(state.gainDb) ? state.gainDb : 0.0f;
    member.isSelf = slot == ownSlot;
    strips.ownSlotSeen = strips.ownSlotSeen || member.isSelf;
    strips.members.push_back(std::move(member));
    strips.slots.push_back(slot);
  }
  return strips;
}

GroupPanel KestrovanMixer::ReadGroupPanel()
{
  using namespace kestrovanmixer::dsp;
  const int group = static_cast<int>(GetParam(kParamGroup)->Value());
  // The group index is clamped to 0 to 3, so the letter is always A to D.
  const std::string letter(1, static_cast<char>('A' + std::clamp(group, 0, 3)));

  GroupStrips strips;
  if (mGroupSlot >= 0)
  {
    GroupTable& table = ProcessGroupTable();
    // The view is attached once and kept for the instance's lifetime.
    if (!mEditorGroupViewAttached)
    {
      mEditorGroupView.Attach(table, 0.001, kLivenessWindowSeconds);
      mEditorGroupViewAttached = true;
    }
    MemberState own;
    uint32_t generation = 0;
    // When the own state cannot be read, the view keeps its previous clock.
    if (table.ReadMemberState(mGroupSlot, own, generation)) mEditorGroupView.now = own.tick;
    uint64_t largestRequest = 0;
    int leaderSlot = -1;
    strips = CollectStrips(mEditorGroupView, group, mProjectKey.load(std::memory_order_relaxed), mGroupSlot,
                           largestRequest, leaderSlot);
    // slots runs parallel to members, so index i of both refers to the same member.
    for (size_t i = 0; i < strips.members.size(); ++i)
      strips.members[i].isLeader = strips.slots[i] == leaderSlot;
  }
  if (!strips.ownSlotSeen)
  {
    // This instance has not published yet (or holds no slot): it is listed first all the same, in
    // the host's colour whatever the accent.
    GroupStripMember self;
    self.name = mTrackLabel.GetLength() > 0 ? mTrackLabel.Get() : kDefaultStripName;
    if (const std::optional<int32_t> rgb = HostTrackColour())
    {
      self.colour = {255, static_cast<uint8_t>(*rgb >> 16), static_cast<uint8_t>(*rgb >> 8),
                     static_cast<uint8_t>(*rgb)};
      self.hasColour = true;
    }
    self.isSelf = true;
    strips.members.insert(strips.members.begin(), std::move(self));
  }

  GroupPanel panel;
  panel.label = "THE GROUP \xC2\xB7 " + letter;
  // A negative slot means the constructor's claim found no free slot.
  const bool full = mGroupSlot < 0;
  // Alone means the instance's own published slot is the only strip.
  const bool alone = !full && strips.ownSlotSeen && strips.members.size() == 1;
  if (full)
  {
    panel.label += " \xC2\xB7 FULL";
    panel.note = "The group is full: this mic passes at unity.";
  }
  else if (alone)
  {
    panel.label += " \xC2\xB7 ALONE";
    panel.note = "Alone in group " + letter + ": is it running in another process?";
  }
  panel.warning = full || alone;
  panel.members = std::move(strips.members);
  return panel;
}

} // namespace kestrovanmixer::plugin
