/*
 * Tests of how members of one automix group agree on a leader, on priority, on settings and on who
 * is still alive. Each member is an AutomixCore with its own slot in a shared GroupTable.
 * GroupOfMembers steps all members one control period at a time in turn, so each member's tick
 * sees what the others published in that period. A member given kStopped skips processing
 * entirely, standing for a member that has stopped.
 */
#include "dsp/AutomixCore.h"

#include "AutomixTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace kestrovanmixer::dsp;
using kestrovanmixer::dsp::fixtures::kRoomDb;
using kestrovanmixer::dsp::fixtures::Member;

namespace
{

constexpr double kTalkDb = -20.0;
constexpr double kBleedDb = -36.0; // a talker heard 16 dB down in the other microphones
// The drop in dB that the tests expect of members that do not lead.
constexpr float kRangeDb = 10.0f;

// A few members of one group, driven in lockstep one control period at a time, as if their
// audio threads took turns.
struct GroupOfMembers
{
  explicit GroupOfMembers(int count, double sampleRate = 48000)
  {
    for (int i = 0; i < count; ++i)
      members.push_back(std::make_unique<Member>(table, sampleRate, 1, 100 + i));
  }

  // Runs `seconds` with member i at levels[i]; `each` is called after every period.
  void Run(double seconds, const std::vector<double>& levels, const std::function<void()>& each = {})
  {
    // Seconds become whole periods by rounding: 0.4 s is 400 periods at 48 kHz and 401 at 44.1 kHz
    // (0.4 / (44/44100) ≈ 400.9).
    const int periods = static_cast<int>(std::lround(seconds / members[0]->core->periodSeconds));
    for (int p = 0; p < periods; ++p)
    {
      for (std::size_t i = 0; i < members.size(); ++i)
        if (levels[i] > -1000.0) members[i]->Run(members[i]->core->periodSamples, levels[i]);
      // each runs only after every member has had this period.
      if (each) each();
    }
  }

  AutomixCore& Core(int i) { return *members[i]->core; }
  int Slot(int i) const { return members[i]->slot; }

  GroupTable table;
  std::vector<std::unique_ptr<Member>> members;
};

// Level given for a member that does not process at all.
constexpr double kStopped = -2000.0;

} // namespace

TEST(AutomixGroup, TheTalkerLeadsNearUnityAndHoldsThroughAPauseWhileTheOthersStepBack)
{
  // Both rates are run, since the period, and so every tick count, differs between them.
  for (double rate : {44100.0, 48000.0})
  {
    SCOPED_TRACE(rate);
    GroupOfMembers g(3, rate);
    // 0.4 s of room tone lets the floors settle before anyone talks.
    g.Run(0.4, {kRoomDb, kRoomDb, kRoomDb});
    g.Run(0.6, {kTalkDb, kBleedDb, kBleedDb});
    EXPECT_EQ(g.Core(0).share.leaderSlot, g.Slot(0));
    EXPECT_GT(g.Core(0).gainDb, -0.5f);
    EXPECT_NEAR(g.Core(1).gainDb, -kRangeDb, 0.3);
    EXPECT_NEAR(g.Core(2).gainDb, -kRangeDb, 0.3);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(g.Core(i).share.leaderSlot, g.Slot(0)) << "every member agrees on the leader";

    // Extremes over the 0.8 s pause, taken after every period.
    float lowestLeaderGain = 0.0f;
    float highestOtherGain = -100.0f;
    g.Run(0.8, {kRoomDb, kRoomDb, kRoomDb},
          [&]
          {
            lowestLeaderGain = std::min(lowestLeaderGain, g.Core(0).gainDb);
            highestOtherGain = std::max({highestOtherGain, g.Core(1).gainDb, g.Core(2).gainDb});
          });
    EXPECT_GT(lowestLeaderGain, -1.0f) << "the last talker stays open in the pause";
    EXPECT_LT(highestOtherGain, -9.0f);
    EXPECT_NEAR(g.Core(0).gainDb, 0.0, 0.01);
    EXPECT_NEAR(g.Core(1).gainDb, -kRangeDb, 0.01);

    // Member 1 now talks while its bleed reaches members 0 and 2.
    g.Run(0.6, {kBleedDb, kTalkDb, kBleedDb});
    EXPECT_EQ(g.Core(0).share.leaderSlot, g.Slot(1)) << "the new talker takes the lead";
    EXPECT_GT(g.Core(1).gainDb, -0.5f);
    EXPECT_NEAR(g.Core(0).gainDb, -kRangeDb, 0.3);
  }
}

TEST(AutomixGroup, ASpeakingPriorityMemberWithinTwelveDbPushesTheOthersDown)
{
  struct Case
  {
    double priorityDb;
    bool rule;
  };
  // The priority member talks 11 dB under the talker in one case and 14 dB under in the other.
  // Only the first is within 12 dB and should set priorityTalker.
  for (const Case c : {Case{kTalkDb - 11.0, true}, Case{kTalkDb - 14.0, false}})
  {
    SCOPED_TRACE(c.priorityDb);
    GroupOfMembers g(3);
    g.Core(2).settings.priority = true;
    g.Run(0.4, {kRoomDb, kRoomDb, kRoomDb});
    g.Run(0.5, {kTalkDb, kRoomDb, c.priorityDb});
    EXPECT_EQ(g.Core(0).share.priorityTalker, c.rule);
    // When the rule holds, the priority member opens and the louder talker drops by the range;
    // otherwise the louder talker leads. Member 1 has only room tone and stays down either way.
    if (c.rule)
    {
      EXPECT_NEAR(g.Core(0).gainDb, -kRangeDb, 0.3);
      EXPECT_GT(g.Core(2).gainDb, -0.5f);
    }
    else
    {
      EXPECT_GT(g.Core(0).gainDb, -0.5f);
      EXPECT_NEAR(g.Core(2).gainDb, -kRangeDb, 0.3);
    }
    EXPECT_NEAR(g.Core(1).gainDb, -kRangeDb, 0.3);
  }
}

TEST(AutomixGroup, TheNewestSettingsRevisionWinsAcrossTheGroup)
{
  GroupOfMembers g(3);
  auto change = [&](int member, uint64_t revision, float range, float ride, float target)
  {
    AutomixSettings& s = g.Core(member).settings;
    s.settingsRevision = revision;
    s.range = range;
    s.ride = ride;
    s.target = target;
  };
  // Member 1's revision 3 reaches every member within 0.01 s, 10 periods.
  change(1, 3, 20.0f, 2.0f, -25.0f);
  g.Run(0.01, {kRoomDb, kRoomDb, kRoomDb});
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(g.Core(i).share.settingsRevision, 3u);
    EXPECT_EQ(g.Core(i).share.range, 20.0f);
    EXPECT_EQ(g.Core(i).share.ride, 2.0f);
    EXPECT_EQ(g.Core(i).share.target, -25.0f);
  }
  change(2, 4, 15.0f, 0.0f, -30.0f);
  g.Core(0).settings.active = false; // a bypassed member still publishes its settings
  // Revision 5 comes from member 0 while it is bypassed and still outranks member 2's revision 4.
  change(0, 5, 12.0f, 1.0f, -22.0f);
  g.Run(0.01, {kRoomDb, kRoomDb, kRoomDb});
  for (int i = 1; i < 3; ++i)
  {
    EXPECT_EQ(g.Core(i).share.settingsRevision, 5u);
    EXPECT_EQ(g.Core(i).share.range, 12.0f);
  }
  // A bypassed member takes no part in the share, but it still finds the group's agreed settings.
  EXPECT_EQ(g.Core(0).share.memberCount, 0);
  EXPECT_EQ(g.Core(0).share.leaderSlot, -1);
  // Revision 6 from an active member reaches the bypassed one, which still counts no members.
  change(2, 6, 16.0f, 3.0f, -28.0f);
  g.Run(0.01, {kRoomDb, kRoomDb, kRoomDb});
  EXPECT_EQ(g.Core(0).share.settingsRevision, 6u);
  EXPECT_EQ(g.Core(0).share.range, 16.0f);
  EXPECT_EQ(g.Core(0).share.ride, 3.0f);
  EXPECT_EQ(g.Core(0).share.target, -28.0f);
  EXPECT_EQ(g.Core(0).share.memberCount, 0);
}

TEST(AutomixGroup, AStoppedMemberDropsOutAfterAHundredTicksAndReturnsWhenItPublishes)
{
  GroupOfMembers g(3);
  g.Run(0.5, {kRoomDb, kRoomDb, kRoomDb});
  ASSERT_EQ(g.Core(0).share.memberCount, 3);

  int ticksStillCounted = 0;
  // Member 2 stops for 0.3 s (300 periods), while member 0 counts the periods in which it still
  // sees three members.
  g.Run(0.3, {kRoomDb, kRoomDb, kStopped},
        [&]
        {
          if (g.Core(0).share.memberCount == 3) ++ticksStillCounted;
        });
  // The first tick after the stop sees the member's last tick for the first time; it then
  // stays for 100 more.
  EXPECT_EQ(ticksStillCounted, 101);
  EXPECT_EQ(g.Core(0).share.memberCount, 2);

  // One period in which only member 2 runs and publishes, then one in which it is stopped again.
  g.Run(0.001, {kStopped, kStopped, kRoomDb});
  g.Run(0.001, {kRoomDb, kRoomDb, kStopped});
  EXPECT_EQ(g.Core(0).share.memberCount, 3) << "back at its next publication";
}

TEST(AutomixGroup, AfterACoreResetAStoppedMemberStaysOut)
{
  // A reset (a tripped output guard) must not let the reader's clock run back over the tick at
  // which it last saw a stopped member, or that member would count as alive again.
  GroupOfMembers g(3);
  g.Run(0.3, {kRoomDb, kRoomDb, kRoomDb});
  g.Run(0.3, {kTalkDb, kRoomDb, kTalkDb});
  g.Run(0.3, {kRoomDb, kRoomDb, kStopped});
  ASSERT_EQ(g.Core(0).share.memberCount, 2);

  // Only member 0 is reset, and for the next 1.2 s it must never count the stopped member 2.
  g.Core(0).Reset();
  int ticksWithStoppedMember = 0;
  g.Run(1.2, {kRoomDb, kRoomDb, kStopped},
        [&]
        {
          if (g.Core(0).share.memberCount == 3) ++ticksWithStoppedMember;
        });
  EXPECT_EQ(ticksWithStoppedMember, 0);
}

TEST(AutomixGroup, ALoneTalkerRequestsTheLeadAfterItsHoldTime)
{
  // A single member, so it can only lead alone.
  GroupOfMembers g(1);
  g.Run(0.4, {kRoomDb});
  ASSERT_EQ(g.Core(0).leadershipRequest, 0u);
  int ticksToRequest = 0;
  int firstFastTick = -1;
  int tick = 0;
  g.Run(0.4, {kTalkDb},
        [&]
        {
          ++tick;
          if (firstFastTick < 0 && g.Core(0).ownState.speakingFast) firstFastTick = tick;
          // Counted from the first tick with speakingFast set, that tick included: 150 or 151
          // ticks, about 0.15 s at 1 ms.
          if (ticksToRequest == 0 && g.Core(0).leadershipRequest != 0)
            ticksToRequest = tick - firstFastTick + 1;
        });
  EXPECT_GE(ticksToRequest, 150);
  EXPECT_LE(ticksToRequest, 151);
  // It stays at 1: once leading, the member makes no further request.
  EXPECT_EQ(g.Core(0).leadershipRequest, 1u) << "no further request while it leads";
  EXPECT_EQ(g.Core(0).share.leaderSlot, g.Slot(0));
  EXPECT_NEAR(g.Core(0).gainDb, 0.0f, 1e-6);
}

TEST(AutomixGroup, AMemberCarryingAPureToneLosesTheLeadAndDropsByRange)
{
  GroupOfMembers g(2);
  g.Run(0.4, {kRoomDb, kRoomDb});
  // Member 0 carries a steady 1 kHz whistle louder than member 1's talker.
  double phase = 0.0;
  // Phase step of a 1 kHz sine at 48 kHz. The phase carries across periods, so the tone runs on
  // unbroken.
  const double step = 2.0 * 3.141592653589793 * 1000.0 / 48000.0;
  // A peak of √2·0.1 gives an RMS of 0.1, or -20 dB, the level of kTalkDb and 6 dB above member
  // 1's -26 dB talker.
  const double amplitude = std::sqrt(2.0) * std::pow(10.0, -20.0 / 20.0);
  Member& whistle = *g.members[0];
  // 1500 periods, 1.5 s at 48 kHz.
  for (int p = 0; p < 1500; ++p)
  {
    whistle.Fill(whistle.core->periodSamples, -200.0);
    for (double& x : whistle.buffers[0])
    {
      x = amplitude * std::sin(phase);
      phase += step;
    }
    whistle.Process();
    g.members[1]->Run(g.members[1]->core->periodSamples, -26.0);
  }
  EXPECT_TRUE(g.Core(0).toneDetector.toneDetected);
  EXPECT_GT(g.Core(0).tonePresence, 0.9f);
  // The tone member drops by the range, and member 1 leads.
  EXPECT_NEAR(g.Core(0).gainDb, -kRangeDb, 0.5);
  EXPECT_EQ(g.Core(1).share.leaderSlot, g.Slot(1));
  EXPECT_GT(g.Core(1).gainDb, -1.0f);
}
