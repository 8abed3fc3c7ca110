// The METERS view's strips as the plug-in reads them from the group table.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/GroupTable.h"
#include "dsp/TrackLabel.h"
#include "plugin/GroupStrips.h"

using namespace kestrovanmixer::dsp;
using namespace kestrovanmixer::plugin;

TEST(GroupStrips, StripsListLiveActiveMembersOfTheGroupAndProjectWithTheirLabels)
{
  const auto table = std::make_unique<GroupTable>();
  // slot 0: group 1, labelled with colour; 1: other group; 2: other project; 3: inactive;
  // 4: never labelled, gain NaN; 5: own slot.
  for (int i = 0; i < 6; ++i)
    table->ClaimSlot();
  // Writes one member's state into a slot through WriteAudioBlock, the way that member's audio
  // block would publish it. Each record is marked published, with a tick of 1.
  auto publish = [&](int slot, int group, uint64_t project, bool active, uint64_t request, float gainDb)
  {
    MemberState m;
    m.published = true;
    m.tick = 1;
    m.group = group;
    m.projectKey = project;
    m.active = active;
    m.leadershipRequest = request;
    m.gainDb = gainDb;
    table->slots[slot].WriteAudioBlock(m);
  };
  // Group 1 and project 42 are the pair the test collects below; each other row departs from it in
  // a single way.
  publish(0, 1, 42, true, 5, -3.0f);
  publish(1, 2, 42, true, 9, 0.0f);
  publish(2, 1, 43, true, 9, 0.0f);
  publish(3, 1, 42, false, 9, 0.0f);
  publish(4, 1, 42, true, 5, std::numeric_limits<float>::quiet_NaN());
  // The own slot asks for no leadership, so only slots 0 and 4 compete, both at 5.
  publish(5, 1, 42, true, 0, -10.0f);
  std::string key;
  ASSERT_TRUE(PublishTrackLabel(*table, 0, "Lead vocal", TrackColour{true, 10, 20, 30}, key));
  std::string otherKey;
  ASSERT_TRUE(PublishTrackLabel(*table, 5, "Host", TrackColour{}, otherKey));

  GroupView view;
  view.Attach(*table, 0.001, kLivenessWindowSeconds);
  uint64_t largest = 0;
  int leader = -1;
  // The arguments are group 1, project 42 and own slot 5. Slots 1, 2 and 3 drop out, and their
  // request of 9 is ignored, so largest ends at 5 rather than 9. leader is an output, and -1 is
  // overwritten.
  const GroupStrips strips = CollectStrips(view, 1, 42, 5, largest, leader);
  // Strips come back in slot order, and members[i] is the member of slots[i].
  ASSERT_EQ(strips.slots, (std::vector<int>{0, 4, 5}));
  EXPECT_TRUE(strips.ownSlotSeen);
  EXPECT_EQ(leader, 0) << "equal requests: the lower slot leads";
  EXPECT_EQ(largest, 5u);

  const GroupStripMember& labelled = strips.members[0];
  EXPECT_EQ(labelled.name, "Lead vocal");
  EXPECT_TRUE(labelled.hasColour);
  EXPECT_EQ(labelled.colour.red, 10);
  EXPECT_EQ(labelled.colour.green, 20);
  EXPECT_EQ(labelled.colour.blue, 30);
  EXPECT_FLOAT_EQ(labelled.gainDb, -3.0f);

  const GroupStripMember& unlabelled = strips.members[1];
  // A slot with no published label gets a fallback name and a fallback colour that is fully
  // opaque, while hasColour stays false.
  EXPECT_EQ(unlabelled.name, "KESTROVAN-MIXER");
  EXPECT_FALSE(unlabelled.hasColour);
  EXPECT_EQ(unlabelled.colour.red, 185);
  EXPECT_EQ(unlabelled.colour.alpha, 255);
  EXPECT_EQ(unlabelled.gainDb, 0.0f) << "a non-finite gain shows as 0 dB";

  // A label published with an empty TrackColour still supplies the name.
  EXPECT_EQ(strips.members[2].name, "Host");
  EXPECT_FALSE(strips.members[2].hasColour) << "no colour publishes colour word 0";
  EXPECT_TRUE(strips.members[2].isSelf);
}
