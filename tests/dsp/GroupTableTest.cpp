/*
 * Tests the shared member table: claiming and releasing slots under generations, carrying a
 * member's state through a slot's audio block, hiding an earlier owner's block, dropping members
 * whose tick stops moving, and cutting and publishing track labels. A slot's claim word holds its
 * generation above the lowest bit, and reads are checked against that generation, so a block or
 * label written under an older claim is refused. Views count control periods in `now` and compare
 * them with when each member's tick last changed.
 */
#include "dsp/GroupTable.h"
#include "dsp/GroupView.h"
#include "dsp/TrackLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace kestrovanmixer::dsp;

namespace
{

MemberState Published(uint64_t tick, int group = 0, uint64_t projectKey = 0)
{
  MemberState m;
  m.published = true;
  m.group = group;
  m.projectKey = projectKey;
  m.tick = tick;
  return m;
}

struct GroupTableTest : ::testing::Test
{
  // Each test gets a fresh table, so claims start at slot 0.
  std::unique_ptr<GroupTable> table = std::make_unique<GroupTable>();
};

} // namespace

TEST_F(GroupTableTest, SixtyFifthClaimFailsAndReleasedSlotIsClaimedUnderANewGeneration)
{
  for (int i = 0; i < kGroupSlots; ++i)
    EXPECT_EQ(table->ClaimSlot(), i);
  // Every slot is taken, so the claim fails with -1 rather than reusing one.
  EXPECT_EQ(table->ClaimSlot(), -1);

  table->ReleaseSlot(5);
  table->ReleaseSlot(-1);          // ignored
  table->ReleaseSlot(kGroupSlots); // ignored
  EXPECT_EQ(table->ClaimSlot(), 5);
  // Releasing and reclaiming slot 5 raises its generation to 2, while slot 6, claimed once, stays
  // at 1.
  EXPECT_EQ(table->slots[5].claim.load() >> 1, 2u);
  EXPECT_EQ(table->slots[6].claim.load() >> 1, 1u);
}

TEST_F(GroupTableTest, MemberStateSurvivesTheSlotWhole)
{
  MemberState m;
  m.published = true;
  m.active = false;
  m.priority = true;
  m.group = 3;
  m.levelDb = -33.25f;
  m.floorDb = -71.5f;
  m.referenceDb = -120.0f;
  m.weightDb = 6.5f;
  m.tonePresence = 0.25f;
  m.speaking = true;
  m.speakingFast = false;
  m.leadershipRequest = 0x1234567890abcdefull;
  m.tick = 0xfedcba0987654321ull;
  m.projectKey = 0x0102030405060708ull;
  m.range = 17.5f;
  m.ride = 3.0f;
  m.target = -27.0f;
  m.settingsRevision = 0x1111222233334444ull;
  m.gainDb = -4.75f;

  const int slot = table->ClaimSlot();
  table->slots[slot].WriteAudioBlock(m);
  MemberState read;
  uint32_t generation = 0;
  ASSERT_TRUE(table->ReadMemberState(slot, read, generation));
  EXPECT_EQ(generation, 1u);
  // Packing both states under the same generation and comparing the words checks every field, not
  // only the few tested below.
  EXPECT_EQ(std::memcmp(&PackMemberState(read, 1)[0], &PackMemberState(m, 1)[0], sizeof(AudioBlockWords)), 0);
  EXPECT_FALSE(read.active);
  EXPECT_TRUE(read.priority);
  EXPECT_EQ(read.group, 3);
  EXPECT_EQ(read.tick, m.tick);
  EXPECT_EQ(read.settingsRevision, m.settingsRevision);
}

TEST_F(GroupTableTest, ReadersSeeNothingOfAnEarlierOwnerUntilTheNewOwnerPublishes)
{
  const int slot = table->ClaimSlot();
  table->slots[slot].WriteAudioBlock(Published(7));
  table->ReleaseSlot(slot);

  MemberState read;
  uint32_t generation = 99;
  EXPECT_FALSE(table->ReadMemberState(slot, read, generation));
  // A failed read leaves the caller's generation untouched.
  EXPECT_EQ(generation, 99u) << "a free slot writes no generation";

  ASSERT_EQ(table->ClaimSlot(), slot);
  // The block still carries generation 1 while the claim now has 2, so the read fails but reports
  // the new generation.
  EXPECT_FALSE(table->ReadMemberState(slot, read, generation)) << "old block, old generation";
  EXPECT_EQ(generation, 2u);
  GroupView view;
  view.Attach(*table, 0.001, kLivenessWindowSeconds);
  int visits = 0;
  view.ForEachMember([&](int, const MemberState&) { ++visits; });
  EXPECT_EQ(visits, 0);

  // Tick 1 is lower than the earlier owner's 7 and is accepted anyway: only the generation
  // decides.
  table->slots[slot].WriteAudioBlock(Published(1));
  view.ForEachMember([&](int, const MemberState&) { ++visits; });
  EXPECT_EQ(visits, 1);
}

TEST_F(GroupTableTest, AStoppedMemberDropsOutAfterTheStaleLimitAndReturnsWhenItPublishes)
{
  const int slot = table->ClaimSlot();
  GroupView view;
  view.Attach(*table, 48.0 / 48000.0, kLivenessWindowSeconds);
  // Both period lengths, 1 ms and about 0.998 ms, round to the same 100-period limit.
  ASSERT_EQ(view.staleLimit, 100u);
  GroupView view441;
  view441.Attach(*table, 44.0 / 44100.0, kLivenessWindowSeconds);
  EXPECT_EQ(view441.staleLimit, 100u);

  auto visible = [&]
  {
    bool seen = false;
    view.ForEachMember([&](int s, const MemberState&) { seen = seen || s == slot; });
    return seen;
  };
  table->slots[slot].WriteAudioBlock(Published(1));
  // Tick 1 is first seen at period 1000; it stays visible through 1100, 100 periods later, and
  // drops at 1101 until a new tick arrives.
  view.now = 1000;
  EXPECT_TRUE(visible());
  view.now = 1100;
  EXPECT_TRUE(visible());
  view.now = 1101;
  EXPECT_FALSE(visible());
  table->slots[slot].WriteAudioBlock(Published(2));
  EXPECT_TRUE(visible());
}

TEST_F(GroupTableTest, ReattachingKeepsTheTrackingSoAStoppedMemberStaysOut)
{
  const int slot = table->ClaimSlot();
  table->slots[slot].WriteAudioBlock(Published(1));
  GroupView view;
  view.Attach(*table, 0.001, kLivenessWindowSeconds);
  int visits = 0;
  view.ForEachMember([&](int, const MemberState&) { ++visits; });
  view.now = 500;
  // The tick has not moved since it was first seen at period 0, and reattaching keeps that record,
  // so at period 500 the member is past the limit and not visited again.
  view.Attach(*table, 44.0 / 44100.0, kLivenessWindowSeconds); // a new sample rate
  view.ForEachMember([&](int, const MemberState&) { ++visits; });
  EXPECT_EQ(visits, 1);
}

TEST(TrackLabel, CutsAtFortySevenBytesWithoutSplittingACharacter)
{
  struct Case
  {
    const char* what;
    std::string label;
    std::size_t expectedBytes;
  };
  const std::string e2 = "\xc3\xa9";     // a two-byte character
  const std::string e3 = "\xe2\x82\xac"; // a three-byte character
  const Case cases[] = {
      {"empty", "", 0},
      {"short", "Vox", 3},
      {"exactly 47", std::string(47, 'a'), 47},
      {"60 ASCII", std::string(60, 'a'), 47},
      {"two-byte character on bytes 47 and 48", std::string(46, 'a') + e2 + "tail", 46},
      {"two-byte character ending at byte 47", std::string(45, 'a') + e2 + "tail", 47},
      {"three-byte character across the end", std::string(45, 'a') + e3, 45},
      {"a zero byte ends the text", std::string("ab\0cd", 5), 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Example: 46 ASCII bytes plus a two-byte character would end at byte 48, so the cut stops at
    // 46 rather than splitting it.
    const std::string cut = CutTrackLabel(c.label);
    EXPECT_EQ(cut.size(), c.expectedBytes);
    EXPECT_EQ(cut, c.label.substr(0, c.expectedBytes));
  }
}

TEST_F(GroupTableTest, LabelIsWrittenOnlyWhenNameOrColourChange)
{
  const int slot = table->ClaimSlot();
  std::string key;
  auto sequence = [&] { return table->slots[slot].label.sequence.load(); };

  // A write raises the sequence by 2, so one write gives 2 and three give 6.
  EXPECT_TRUE(PublishTrackLabel(*table, slot, "", TrackColour{}, key)) << "the first call always writes";
  // The key is name, colour flag and the three components; without a colour they stand as 0, which
  // is why the later call with components 9, 9, 9 writes nothing.
  EXPECT_EQ(key, "|0|0|0|0");
  EXPECT_EQ(sequence(), 2u);
  EXPECT_FALSE(PublishTrackLabel(*table, slot, "", TrackColour{}, key));
  EXPECT_TRUE(PublishTrackLabel(*table, slot, "Drums", TrackColour{}, key));
  EXPECT_FALSE(PublishTrackLabel(*table, slot, "Drums", TrackColour{false, 9, 9, 9}, key))
      << "without a colour the components do not count";
  EXPECT_TRUE(PublishTrackLabel(*table, slot, "Drums", TrackColour{true, 1, 2, 3}, key)) << "colour alone";
  EXPECT_EQ(key, "Drums|1|1|2|3");
  EXPECT_EQ(sequence(), 6u);

  TrackLabelBlock block;
  ASSERT_TRUE(table->slots[slot].ReadLabelBlock(1, block));
  EXPECT_STREQ(block.name.data(), "Drums");
  // The colour word packs the flag with red, green and blue in one byte each.
  EXPECT_EQ(block.colour, kLabelHasColour | 0x010203u);
  EXPECT_FALSE(table->slots[slot].ReadLabelBlock(2, block)) << "another generation's label";

  std::string noSlotKey;
  // An invalid slot writes nothing and leaves the key empty.
  EXPECT_FALSE(PublishTrackLabel(*table, -1, "x", TrackColour{}, noSlotKey));
  EXPECT_TRUE(noSlotKey.empty());
}
