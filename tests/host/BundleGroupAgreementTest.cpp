// One value per group for the linked settings Range, Ride and Target, whatever brings two members to
// it at once: edits in the same block, project loads, a member that joins late. Every member ends on
// the winner's values (the lower slot wins a tie of revisions), shows them to its host, and applies
// them.
//
// One member talks and the others sit in room noise far below it: their share is far below -Range,
// so their gain rests at -Range, the Range their core applies. Members take the table's places in the
// order they are created.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "tests/host/BundleGroupFixture.h"

namespace
{

using Kind = kmhost::ComponentHandler::Kind;
using namespace Steinberg;

// The Ranges in play lie 1 dB or more apart.
constexpr double kAppliedRangeToleranceDb = 0.5;
// A host's idle timer: 20 ms, 15 blocks of 64 frames at 48 kHz.
constexpr int kIdleEveryBlocks = 15;
// The time within which every member must agree once two revisions meet.
constexpr double kAgreeSeconds = 0.1;

struct Linked
{
  double range, ride, target;
  bool operator==(const Linked&) const = default;
};

class GroupAgreementTest : public GroupBundleTest
{
protected:
  static constexpr double kSeconds = 1.0;

  // The last member added talks from 0.2 s; the others stay in room noise.
  void LastOneTalks()
  {
    for (size_t m = 0; m < members.size(); ++m)
      Talk(members[m], kSeconds, 0.2, m + 1 == members.size() ? kSeconds : 0.2,
           20 + static_cast<uint32_t>(m));
  }

  // What a member shows its host, after the deadline.
  static Linked Shown(const testsupport::HostMember& member)
  {
    return {member.Plain(kRange), member.Plain(kRide), member.Plain(kTarget)};
  }

  // Every member shows `expected` at the deadline, and each quiet one applies its Range from then on.
  void ExpectAgreement(const std::vector<Linked>& shownAtDeadline, const Linked& expected,
                       double deadline) const
  {
    for (size_t m = 0; m < members.size(); ++m)
    {
      SCOPED_TRACE("member " + std::to_string(m));
      EXPECT_NEAR(shownAtDeadline[m].range, expected.range, 1e-9);
      EXPECT_NEAR(shownAtDeadline[m].ride, expected.ride, 1e-9);
      EXPECT_NEAR(shownAtDeadline[m].target, expected.target, 1e-9);
      if (m + 1 < members.size())
      {
        EXPECT_NEAR(RestingGainDb(m, deadline, kSeconds), -expected.range, kAppliedRangeToleranceDb);
      }
    }
  }

  // The host's Range edits of a member: the perform values, each inside its own begin and end.
  static std::vector<double> RangeEdits(const testsupport::HostMember& member)
  {
    std::vector<double> performs;
    std::vector<Kind> kinds;
    for (const auto& event : member.instance->Handler().Events())
      if (event.kind != Kind::kRestart && event.id == kRange)
      {
        kinds.push_back(event.kind);
        if (event.kind == Kind::kPerform) performs.push_back(30.0 * event.value);
      }
    for (size_t i = 0; i < kinds.size(); ++i)
      EXPECT_EQ(kinds[i], i % 3 == 0 ? Kind::kBegin : i % 3 == 1 ? Kind::kPerform : Kind::kEnd);
    return performs;
  }

  // Runs every member with an idle tick every 20 ms; returns what each member shows at the deadline.
  template <typename Plan>
  std::vector<Linked> RunUntil(Plan plan, double deadline)
  {
    std::vector<Linked> shown;
    Run(plan,
        [&](int b)
        {
          if (b % kIdleEveryBlocks == kIdleEveryBlocks - 1) host->Idle(1);
          if (b == BlockAt(deadline))
            for (const auto& member : members)
              shown.push_back(Shown(member));
        });
    return shown;
  }
};

// Edits of two members in one block: which comes first depends on which member's block runs first, the
// other's block reading the group before it takes its own edit in. The group ends on one of them.
TEST_F(GroupAgreementTest, EditsOfTwoMembersInOneBlockEndOnOneOfThem)
{
  auto& a = AddMember(0);
  auto& b = AddMember(0);
  auto& c = AddMember(0);
  auto& talker = AddMember(0);
  LastOneTalks();
  // Both edits in one block, as host automation on each member's audio thread.
  const int at = BlockAt(0.5);
  const double deadline = 0.5 + kAgreeSeconds;
  const std::vector<Linked> shown = RunUntil(
      [&](int m, int block)
      {
        if (block == at && m == 0) a.Automate(kRange, 9.0);
        if (block == at && m == 1) b.Automate(kRange, 21.0);
        return EveryBlock(m, block);
      },
      deadline);

  EXPECT_NEAR(RestingGainDb(0, 0.3, 0.5), -10.0, kAppliedRangeToleranceDb);
  const double winner = shown[0].range;
  ASSERT_TRUE(winner == 9.0 || winner == 21.0) << winner;
  ExpectAgreement(shown, {winner, 0.0, -20.0}, deadline);
  // The members that did not win hear the winner's value as one edit each; the winner hears none.
  EXPECT_EQ(RangeEdits(a), winner == 9.0 ? std::vector<double>{} : std::vector<double>{21.0});
  EXPECT_EQ(RangeEdits(b), winner == 21.0 ? std::vector<double>{} : std::vector<double>{9.0});
  EXPECT_EQ(RangeEdits(c), std::vector<double>{winner});
  EXPECT_EQ(RangeEdits(talker), std::vector<double>{winner});
}

TEST_F(GroupAgreementTest, LoadedStatesOfEqualRevisionsAndALateMemberEndOnTheLowerSlotsValues)
{
  // Two saved states, each changing all three linked settings: loading either raises a member's
  // revision by the same count, so two members loaded at once meet at one revision.
  const Linked first{15.0, 2.0, -30.0}, second{20.0, 4.0, -25.0};
  std::vector<uint8_t> states[2];
  {
    testsupport::HostMember writer;
    writer.instance = NewInstance();
    for (int s = 0; s < 2; ++s)
    {
      const Linked& values = s == 0 ? first : second;
      writer.Set(kRange, values.range);
      writer.Set(kRide, values.ride);
      writer.Set(kTarget, values.target);
      ASSERT_EQ(writer.instance->GetState(states[s]), kResultOk);
    }
  }
  auto& a = AddMember(0);
  auto& b = AddMember(0);
  auto& late = AddMember(0);
  auto& talker = AddMember(0);
  ASSERT_EQ(a.instance->SetState(states[0]), kResultOk);
  ASSERT_EQ(b.instance->SetState(states[1]), kResultOk);
  LastOneTalks();
  // The third member's host starts feeding it only later.
  const int joins = BlockAt(0.6);
  const double deadline = 0.6 + kAgreeSeconds;
  const std::vector<Linked> shown = RunUntil(
      [&](int m, int block) -> std::optional<kmhost::ProcessOptions>
      {
        if (m == 2 && block < joins) return std::nullopt;
        return kmhost::ProcessOptions{};
      },
      deadline);

  // The second member gave way at once: its audio never rested at its own Range.
  EXPECT_NEAR(RestingGainDb(1, 0.3, 0.6), -first.range, kAppliedRangeToleranceDb);
  ExpectAgreement(shown, first, deadline);
  EXPECT_TRUE(RangeEdits(a).empty());
  EXPECT_EQ(RangeEdits(b), std::vector<double>{first.range});
  EXPECT_EQ(RangeEdits(late), std::vector<double>{first.range});
  EXPECT_EQ(RangeEdits(talker), std::vector<double>{first.range});
}

// Members in blocks of 1024 frames, a host's usual buffer, whose host records every edit it is given
// on its own copy of the parameter and sends it back to the plug-in in the next process call. The
// host's idle timer fires every 20 ms of the run; the test acts between blocks, on the host's
// user-interface thread, while the members go on with the next block.
class EchoingHostTest : public GroupAgreementTest
{
protected:
  static constexpr double kRunSeconds = 1.2;
  static constexpr double kIdleSeconds = 0.02;

  EchoingHostTest() { blockFrames = 1024; }

  testsupport::HostMember& AddEchoingMember()
  {
    testsupport::HostMember& member = AddMember(0);
    member.instance->Handler().EchoEdits(true);
    Talk(member, kRunSeconds, 0.0, 0.0, 40 + static_cast<uint32_t>(members.size()));
    return member;
  }

  double EndOfBlock(int b) const { return (b + 1) * blockFrames / kRate; }

  // The members' process calls as `plan` gives them; at(seconds) after each block, once the idle ticks
  // due by the block's end have run. What at() does happens while the members already process the next
  // block, as a host's user-interface thread acts while its engine runs: the next block or the one after
  // takes it in.
  template <typename At, typename Plan>
  void RunActing(At at, Plan plan)
  {
    int ticks = 0;
    Run(plan,
        [&](int b)
        {
          for (; (ticks + 1) * kIdleSeconds <= EndOfBlock(b) + 1e-9; ++ticks)
            host->Idle(1);
          at(EndOfBlock(b));
        });
  }
  template <typename At>
  void RunActing(At at)
  {
    RunActing(at, EveryBlock);
  }

  // The host's perform edits of a parameter of a member, in plain values.
  static std::vector<double> Performs(const testsupport::HostMember& member, Steinberg::Vst::ParamID id)
  {
    std::vector<double> values;
    for (const auto& event : member.instance->Handler().Events())
      if (event.kind == Kind::kPerform && event.id == id)
        values.push_back(*member.instance->NormalizedToPlain(id, event.value));
    return values;
  }
};

// While one member is bypassed, by the host or by its own Bypass, another changes Ride, the bypassed
// one changes Target, or both. When it runs again, no member loses an edit: the member that was away
// takes the group's values of the settings it left alone, keeps its own change, and the group takes
// that. Every member shows the end result within 100 ms of the block in which the host switches the
// bypass off, each setting reaching each member's host as one edit at most. Under its own Bypass the
// member keeps following the group, and its own change reaches the others as fast as an active
// member's does.
TEST_F(EchoingHostTest, ABypassedMembersReturnUndoesNoEdit)
{
  struct Case
  {
    const char* what;
    Steinberg::Vst::ParamID bypass;
    bool activeEdit, bypassedEdit;
  };
  const Case cases[] = {
      {"host bypass, an edit of an active member", kHostBypass, true, false},
      {"host bypass, an edit of the bypassed member", kHostBypass, false, true},
      {"host bypass, both", kHostBypass, true, true},
      {"own Bypass, an edit of an active member", kBypass, true, false},
      {"own Bypass, an edit of the bypassed member", kBypass, false, true},
      {"own Bypass, both", kBypass, true, true},
  };
  constexpr double kActiveEditAt = 0.4, kBypassedEditAt = 0.6;
  // A user's edit reaches every member within five blocks of the idle period in which it was made: the
  // block under way or the next takes it in, the others read it in that block or the next, and it
  // stands for three.
  const double kEditReachesAll = 5.0 * blockFrames / kRate;
  constexpr double kWithin = 0.1;
  const int bypassBlock = BlockAt(0.2), returnBlock = BlockAt(0.8);
  const double returnStart = returnBlock * blockFrames / kRate;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    members.clear();
    auto& a1 = AddEchoingMember();
    auto& a2 = AddEchoingMember();
    auto& a3 = AddEchoingMember();
    for (const auto& member : members)
      member.Set(kRide, 5.0);
    const Linked after{10.0, c.activeEdit ? 7.0 : 5.0, c.bypassedEdit ? -33.0 : -20.0};
    const auto expectEveryone = [&](const Linked& expected, const char* when)
    {
      SCOPED_TRACE(when);
      for (size_t m = 0; m < members.size(); ++m)
      {
        const Linked shown = Shown(members[m]);
        EXPECT_EQ(shown.ride, expected.ride) << "member " << m;
        EXPECT_EQ(shown.target, expected.target) << "member " << m;
      }
    };
    // Each action and check once, at the first idle period at or after its time.
    std::vector<double> done;
    const auto due = [&](double now, double at)
    {
      if (now < at || std::find(done.begin(), done.end(), at) != done.end()) return false;
      done.push_back(at);
      return true;
    };
    double activeEditMade = 1e9, bypassedEditMade = 1e9;
    RunActing(
        [&](double now)
        {
          if (c.activeEdit && due(now, kActiveEditAt))
          {
            a1.Set(kRide, 7.0);
            activeEditMade = now;
          }
          if (c.bypassedEdit && due(now, kBypassedEditAt))
          {
            a2.Set(kTarget, -33.0);
            bypassedEditMade = now;
          }
          if (c.bypass == kBypass && due(now, activeEditMade + kEditReachesAll))
            expectEveryone({10.0, 7.0, -20.0}, "while bypassed, after the other's edit");
          if (c.bypass == kBypass && due(now, bypassedEditMade + kEditReachesAll))
            expectEveryone(after, "while bypassed, after its own edit");
          if (due(now, returnStart + kWithin)) expectEveryone(after, "100 ms after the return");
        },
        // The host switches the bypass through the process call, as it does its parameters.
        [&](int m, int b)
        {
          if (m == 1 && b == bypassBlock) a2.Automate(c.bypass, 1.0);
          if (m == 1 && b == returnBlock) a2.Automate(c.bypass, 0.0);
          return EveryBlock(m, b);
        });
    expectEveryone(after, "at the end");
    // Each member's host heard each change once, or not at all when it was the member's own.
    const std::vector<double> none, ride7{7.0}, target33{-33.0};
    EXPECT_EQ(Performs(a1, kRide), none);
    EXPECT_EQ(Performs(a2, kRide), c.activeEdit ? ride7 : none);
    EXPECT_EQ(Performs(a3, kRide), c.activeEdit ? ride7 : none);
    EXPECT_EQ(Performs(a1, kTarget), c.bypassedEdit ? target33 : none);
    EXPECT_EQ(Performs(a2, kTarget), none);
    EXPECT_EQ(Performs(a3, kTarget), c.bypassedEdit ? target33 : none);
  }
}

// Two members of a large group change Range at the same moment, or a little apart. The group ends on
// one value within 200 ms of the last change, whoever wins, and on the way no member goes back to a
// value it left: each shows at most the value it was given and then the winner's. When both changes
// come in the same block, every member that did not make one changes once.
TEST_F(EchoingHostTest, ChangesMeetingInALargeGroupSettleOnceWithin200Ms)
{
  constexpr int kMembers = 64;
  constexpr int kFirst = 10, kSecond = 40;
  constexpr double kFirstAt = 0.4, kSettle = 0.2;
  for (const double apart : {0.0, 0.02, 0.04, 0.06})
  {
    SCOPED_TRACE(testing::Message() << "changes " << apart * 1000 << " ms apart");
    members.clear();
    for (int m = 0; m < kMembers; ++m)
      AddEchoingMember();
    // What each member shows, whenever it changes.
    std::vector<std::vector<double>> shown(kMembers, std::vector<double>{10.0});
    bool firstDone = false, secondDone = false;
    std::vector<double> atDeadline;
    RunActing(
        [&](double now)
        {
          if (!firstDone && now >= kFirstAt)
          {
            members[kFirst].Set(kRange, 15.0);
            firstDone = true;
          }
          if (!secondDone && now >= kFirstAt + apart)
          {
            members[kSecond].Set(kRange, 20.0);
            secondDone = true;
          }
          for (int m = 0; m < kMembers; ++m)
          {
            const double range = members[static_cast<size_t>(m)].Plain(kRange);
            if (range != shown[static_cast<size_t>(m)].back()) shown[static_cast<size_t>(m)].push_back(range);
          }
          if (atDeadline.empty() && now >= kFirstAt + apart + kSettle)
            for (const auto& member : members)
              atDeadline.push_back(member.Plain(kRange));
        });
    ASSERT_EQ(atDeadline.size(), static_cast<size_t>(kMembers));
    const double winner = atDeadline[0];
    EXPECT_TRUE(winner == 15.0 || winner == 20.0) << winner;
    for (int m = 0; m < kMembers; ++m)
    {
      SCOPED_TRACE(testing::Message() << "member " << m);
      const std::vector<double>& values = shown[static_cast<size_t>(m)];
      EXPECT_EQ(atDeadline[static_cast<size_t>(m)], winner);
      EXPECT_EQ(values.back(), winner);
      // Never back to a value it left; with both changes at once, one change to the winner at most
      // (after its own change, for a member that made one).
      for (size_t v = 0; v < values.size(); ++v)
        EXPECT_EQ(std::count(values.begin(), values.end(), values[v]), 1) << testing::PrintToString(values);
      const bool changedItself = m == kFirst || m == kSecond;
      if (apart == 0.0)
      {
        EXPECT_LE(values.size(), changedItself ? 3u : 2u) << testing::PrintToString(values);
      }
      EXPECT_LE(Performs(members[static_cast<size_t>(m)], kRange).size(), apart == 0.0 ? 1u : 2u);
    }
  }
}

} // namespace
