#pragma once
// What the METERS view shows of a group: one strip per live, active member, read from the group
// table by the plug-in and drawn by the editor.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/GroupView.h"

namespace kestrovanmixer::plugin
{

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

// The group as the editor shows it: the label over the group column (in the warning colour when the
// group is full or this member is alone), the note over the strips, and the strips, this instance's
// own always among them.
struct GroupPanel
{
  std::string label;
  std::string note;
  bool warning = false;
  std::vector<GroupStripMember> members;
};

// User-interface thread; allocates. The live, active members of `group` in `projectKey` as `view`
// sees them. `largestRequest` and `leaderSlot` carry the leadership search (start them at 0 and -1).
GroupStrips CollectStrips(dsp::GroupView& view, int group, uint64_t projectKey, int ownSlot,
                          uint64_t& largestRequest, int& leaderSlot);

} // namespace kestrovanmixer::plugin
