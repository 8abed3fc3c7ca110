#include "dsp/GroupShare.h"
#include "dsp/AutomixCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace kestrovanmixer::dsp;

namespace
{

// A member scoring `score` dB (level above the -120 dB reference).
MemberState Scoring(float score)
{
  MemberState m;
  m.published = true;
  m.levelDb = AutomixCore::kScoreReferenceDb + score;
  m.referenceDb = AutomixCore::kScoreReferenceDb;
  m.floorDb = AutomixCore::kScoreReferenceDb;
  return m;
}

// The share as the member in `self` sees it, the members given in slot order 0, 1, ... each with what it
// prepares for its readers.
GroupShareResult ShareOf(std::vector<MemberState> members, int self)
{
  for (MemberState& m : members)
    PrepareForReaders(m);
  GroupShareScan scan(members[self], self);
  for (int slot = 0; slot < static_cast<int>(members.size()); ++slot)
    scan.AddMember(slot, members[slot]);
  return scan.Finish();
}

constexpr float kTwoWayShareDb = -3.0103f; // -10 log10 2

} // namespace

TEST(GroupShare, PowerSharesOfTheScores)
{
  struct Case
  {
    const char* what;
    std::vector<float> scores;
    float range;
    std::vector<float> expectedDb;
  };
  const Case cases[] = {
      {"lone member", {50}, 10, {0.0f}},
      {"equal scores", {50, 50}, 10, {kTwoWayShareDb, kTwoWayShareDb}},
      {"equal scores, range 2", {50, 50}, 2, {-2.0f, -2.0f}},
      {"30, 20, 10", {30, 20, 10}, 30, {-0.4532f, -10.4532f, -20.4532f}},
      {"30, 20, 10 within range 10", {30, 20, 10}, 10, {-0.4532f, -10.0f, -10.0f}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<MemberState> members;
    for (float s : c.scores)
    {
      members.push_back(Scoring(s));
      members.back().range = c.range;
    }
    double powerSum = 0.0;
    for (int self = 0; self < static_cast<int>(members.size()); ++self)
    {
      const GroupShareResult r = ShareOf(members, self);
      EXPECT_NEAR(r.shareDb, c.expectedDb[self], 1e-3);
      EXPECT_EQ(r.loudest, c.scores[self] == c.scores[0]) << "the first score is the largest";
      EXPECT_EQ(r.memberCount, static_cast<int>(members.size()));
      powerSum += std::pow(10.0, 0.1 * r.shareDb);
    }
    if (c.range == 30)
    {
      EXPECT_NEAR(powerSum, 1.0, 1e-4) << "shares within range add up to unity power";
    }
  }
}

TEST(GroupShare, PriorityTalkerWithinTwelveDbPushesTheOthersDown)
{
  struct Case
  {
    float priorityScore;
    bool rule;
  };
  for (const Case c : {Case{39.0f, true}, Case{37.0f, false}})
  {
    SCOPED_TRACE(c.priorityScore);
    std::vector<MemberState> members{Scoring(50), Scoring(30), Scoring(c.priorityScore),
                                     Scoring(c.priorityScore)};
    members[2].priority = members[3].priority = true;
    members[2].speaking = true;
    const GroupShareResult loud = ShareOf(members, 0);
    EXPECT_EQ(loud.priorityTalker, c.rule);
    if (c.rule)
    {
      EXPECT_FLOAT_EQ(loud.shareDb, -10.0f);
      EXPECT_FALSE(loud.loudest);
      EXPECT_NEAR(ShareOf(members, 2).shareDb, kTwoWayShareDb, 1e-3)
          << "priority members share among themselves";
      EXPECT_FLOAT_EQ(ShareOf(members, 1).shareDb, -10.0f);
    }
    else
    {
      const double others = std::pow(10.0, -2.0) + 2 * std::pow(10.0, 0.1 * (c.priorityScore - 50));
      EXPECT_NEAR(loud.shareDb, -10.0 * std::log10(1.0 + others), 1e-4) << "everybody shares";
      EXPECT_TRUE(loud.loudest);
    }
  }
}

TEST(GroupShare, NewestRevisionWinsAndEqualRevisionsGoToTheLowerSlot)
{
  std::vector<MemberState> members{Scoring(10), Scoring(10), Scoring(10)};
  auto settings = [&](int slot, uint64_t revision, float range)
  {
    members[slot].settingsRevision = revision;
    members[slot].range = range;
    members[slot].ride = range / 10;
    members[slot].target = -range;
  };
  settings(0, 6, 10);
  settings(1, 7, 20);
  settings(2, 6, 12);
  members[1].active = false; // inactive members still carry their settings
  for (int self : {0, 2})
  {
    const GroupShareResult r = ShareOf(members, self);
    EXPECT_EQ(r.settingsRevision, 7u);
    EXPECT_EQ(r.range, 20.0f);
    EXPECT_EQ(r.ride, 2.0f);
    EXPECT_EQ(r.target, -20.0f);
  }
  settings(2, 7, 12);
  EXPECT_EQ(ShareOf(members, 2).range, 20.0f) << "equal revisions: slot 1 is below slot 2";
  EXPECT_EQ(ShareOf(members, 1).range, 20.0f) << "own values count as those of the own slot";
  settings(0, 7, 15);
  EXPECT_EQ(ShareOf(members, 2).range, 15.0f);

  members[0].range = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ShareOf(members, 2).range, 20.0f) << "a non-finite setting is not taken over";
}

// A member that moves into a group takes what the group's other members agree on, its own slot left
// out, wherever that slot lies among theirs. Members that never changed a setting all stand at revision
// 0: the first of them found decides, and the mover's slot takes no part in that tie, or a mover below
// them would find no agreement, keep its own settings, and turn the whole group to them.
TEST(GroupShare, AMemberMovingIntoAGroupTakesTheOthersSettingsWhereverItsSlotLies)
{
  struct Case
  {
    const char* what;
    int ownSlot;
    std::vector<int> others; // the group's other members, at the defaults and revision 0
    int editedSlot;          // one of them that changed Range to 15, at revision 5; or -1
    std::optional<SettingsAgreement> expected;
  };
  const SettingsAgreement untouched{0, 10.0f, 0.0f, -20.0f}, edited{5, 15.0f, 0.0f, -20.0f};
  const Case cases[] = {
      {"the others in higher slots", 0, {1, 2, 3}, -1, untouched},
      {"the others in lower slots", 3, {0, 1, 2}, -1, untouched},
      {"the others on both sides", 1, {0, 2, 3}, -1, untouched},
      {"one of them changed Range", 0, {1, 2, 3}, 2, edited},
      {"no others", 0, {}, -1, std::nullopt},
  };
  // A member of another group with the newest revision of all: never part of the agreement.
  constexpr int kElsewhereSlot = 4;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const auto table = std::make_unique<GroupTable>();
    for (int slot = 0; slot <= kElsewhereSlot; ++slot)
      ASSERT_EQ(table->ClaimSlot(), slot);
    const auto publish = [&](int slot, int32_t group, const SettingsAgreement& settings)
    {
      MemberState m = Scoring(20);
      m.group = group;
      m.settingsRevision = settings.revision;
      m.range = settings.range;
      m.ride = settings.ride;
      m.target = settings.target;
      PrepareForReaders(m);
      table->slots[static_cast<size_t>(slot)].WriteAudioBlock(m);
    };
    // The mover's own slot, already in the group, with settings it changed before it moved: newer than
    // the group's, and left out all the same.
    publish(c.ownSlot, 0, {3, 20.0f, 4.0f, -30.0f});
    for (const int slot : c.others)
      publish(slot, 0, slot == c.editedSlot ? edited : untouched);
    publish(kElsewhereSlot, 1, {9, 25.0f, 6.0f, -10.0f});

    GroupView view;
    view.Attach(*table, 0.001, kLivenessWindowSeconds);
    const MemberState joining; // of group 0, the one it moved into
    const std::optional<SettingsAgreement> found = OthersAgreedSettings(view, c.ownSlot, joining);
    EXPECT_EQ(found.has_value(), c.expected.has_value());
    if (!found || !c.expected) continue;
    EXPECT_EQ(found->revision, c.expected->revision);
    EXPECT_EQ(found->range, c.expected->range);
    EXPECT_EQ(found->ride, c.expected->ride);
    EXPECT_EQ(found->target, c.expected->target);
  }
}

TEST(GroupShare, GroupsAndProjectsAreSeparate)
{
  std::vector<MemberState> members{Scoring(50), Scoring(50), Scoring(50)};
  members[1].group = 1;
  members[2].projectKey = 99;
  const GroupShareResult r = ShareOf(members, 0);
  EXPECT_EQ(r.memberCount, 1);
  EXPECT_FLOAT_EQ(r.shareDb, 0.0f);
}

TEST(GroupShare, LeaderIsTheLargestRequestAndTheLowerSlotOnATie)
{
  struct Case
  {
    std::vector<uint64_t> requests;
    int leader;
    uint64_t maxRequest;
  };
  const Case cases[] = {
      {{0, 0, 0}, -1, 0},
      {{0, 5, 5}, 1, 5},
      {{3, 5, 4}, 1, 5},
      {{0, 0, 1}, 2, 1},
  };
  for (const Case& c : cases)
  {
    std::vector<MemberState> members;
    for (uint64_t request : c.requests)
    {
      members.push_back(Scoring(20));
      members.back().leadershipRequest = request;
    }
    const GroupShareResult r = ShareOf(members, 0);
    EXPECT_EQ(r.leaderSlot, c.leader);
    EXPECT_EQ(r.maxRequest, c.maxRequest);
    EXPECT_FLOAT_EQ(r.releaseDb, c.leader == 0 ? 0.0f : -10.0f);
  }
}

TEST(GroupShare, ToneLowersAnotherMembersScoreButNotOnesOwnShare)
{
  std::vector<MemberState> members{Scoring(10), Scoring(20)};
  members[1].tonePresence = 1.0f;
  members[1].speakingFast = true;
  const GroupShareResult quiet = ShareOf(members, 0);
  EXPECT_TRUE(quiet.loudest) << "a full tone scores at most 0";
  EXPECT_NEAR(quiet.shareDb, -10.0 * std::log10(1.0 + std::pow(10.0, -1.0)), 1e-4);
  EXPECT_TRUE(quiet.anySpeakingFast);
  EXPECT_FALSE(quiet.quietFloors) << "a tone anywhere keeps the floors from counting as quiet";

  const GroupShareResult toned = ShareOf(members, 1);
  EXPECT_FALSE(toned.loudest);
  EXPECT_NEAR(toned.shareDb, -10.0 * std::log10(1.0 + std::pow(10.0, -1.0)), 1e-4)
      << "its own entry keeps its full score of 20 against 10";
}

TEST(GroupShare, QuietFloorsUseTheMedianFloorDistance)
{
  struct Case
  {
    std::vector<float> distances;
    bool quiet;
  };
  const Case cases[] = {
      {{5.9f}, true},
      {{6.0f}, false},
      {{0, 0, 50}, true},
      {{0, 50, 50}, false},
      {{0, 4, 7.9f, 50}, true}, // mean of 4 and 7.9
      {{0, 4.1f, 7.9f, 50}, false},
      {{0, 1, 5.9f, 50}, true}, // both middle values below
      {{0, 6, 7, 8}, false},    // both middle values at or above
  };
  for (const Case& c : cases)
  {
    std::vector<MemberState> members;
    for (float d : c.distances)
    {
      members.push_back(Scoring(20));
      members.back().floorDb = AutomixCore::kScoreReferenceDb + d;
    }
    EXPECT_EQ(ShareOf(members, 0).quietFloors, c.quiet) << ::testing::PrintToString(c.distances);
  }
}

TEST(GroupShare, NonFiniteMembersAreLeftOutAndAnEmptyListIsNeutral)
{
  MemberState member = Scoring(20);
  member.range = 30.0f;
  std::vector<MemberState> members(kGroupSlots, member);
  members[3].levelDb = std::numeric_limits<float>::infinity();
  members[4].floorDb = std::numeric_limits<float>::quiet_NaN();
  GroupShareResult r = ShareOf(members, 1);
  EXPECT_EQ(r.memberCount, kGroupSlots - 2);
  EXPECT_NEAR(r.shareDb, -10.0 * std::log10(kGroupSlots - 2.0), 1e-3);

  GroupShareScan empty(Scoring(20), 0);
  const GroupShareResult none = empty.Finish();
  EXPECT_EQ(none.shareDb, 0.0f);
  EXPECT_EQ(none.releaseDb, 0.0f);
  EXPECT_EQ(none.leaderSlot, -1);
}

// Most members of a group are held at -Range: their share comes from the published score powers without a
// power function per member. It must be what the exact sum gives to the bit, also a hair either side of
// -Range, and with a member whose published power is missing (a lower bound, so the exact sum decides).
TEST(GroupShare, TheShareIsThatOfTheExactSumAlsoAtTheEdgeOfRange)
{
  // The share by definition: -10 log10 of the sum of the score differences' powers, in slot order.
  const auto exactShareDb = [](const std::vector<MemberState>& members, int self, float range)
  {
    double sum = 0.0;
    for (int slot = 0; slot < static_cast<int>(members.size()); ++slot)
    {
      const float score = slot == self ? ScoreDb(members[slot]) : PenalisedScoreDb(members[slot]);
      sum += std::pow(10.0, 0.1 * (double{score} - double{ScoreDb(members[self])}));
    }
    return std::clamp(static_cast<float>(-10.0 * std::log10(sum)), -range, 0.0f);
  };
  int atRange = 0;
  int aboveRange = 0;
  for (const float range : {0.0f, 3.0f, 10.0f, 30.0f})
  {
    for (const int others : {1, 7, 62})
    {
      // Equal others whose summed power puts the share right at -Range: 10^(R/10) = 1 + others 10^(s/10).
      // Their scores step across it, from well past -Range (where the published powers decide) through the
      // margin of that decision to a hair either side of the edge.
      const float edge = static_cast<float>(10.0 * std::log10((std::pow(10.0, range / 10.0) - 1.0) / others));
      std::vector<float> scores;
      for (const float offset : {-1.0f, -0.01f, -0.001f, -0.0005f, -0.0004f, -0.0003f, 0.001f, 1.0f})
        scores.push_back(edge - offset);
      float near = edge;
      for (int step = 0; step < 8; ++step)
        near = std::nextafter(near, -1000.0f);
      for (int step = 0; step < 16; ++step, near = std::nextafter(near, 1000.0f))
        scores.push_back(near);
      for (const float score : scores)
      {
        SCOPED_TRACE(testing::Message() << "range " << range << ", " << others << " others at " << score);
        std::vector<MemberState> members{Scoring(0)};
        for (int i = 0; i < others; ++i)
          members.push_back(Scoring(score));
        for (MemberState& m : members)
          m.range = range;
        const GroupShareResult r = ShareOf(members, 0);
        const float expected = exactShareDb(members, 0, range);
        ASSERT_EQ(std::bit_cast<uint32_t>(r.shareDb), std::bit_cast<uint32_t>(expected));
        (r.shareDb == -range ? atRange : aboveRange) += 1;
      }
    }
  }
  EXPECT_GT(atRange, 20);
  EXPECT_GT(aboveRange, 20);

  // Far past -Range, but one member published no power: the exact sum still gives -Range.
  std::vector<MemberState> members{Scoring(0), Scoring(30), Scoring(30)};
  for (MemberState& m : members)
    PrepareForReaders(m);
  members[2].scorePower = 0.0f;
  GroupShareScan scan(members[0], 0);
  for (int slot = 0; slot < 3; ++slot)
    scan.AddMember(slot, members[slot]);
  EXPECT_EQ(scan.Finish().shareDb, -10.0f);
}
