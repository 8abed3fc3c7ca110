// Instances of the bundle finding their group through the process-wide table: groups and projects
// stay apart, the newest linked settings reach every member's host, and a member that stops
// processing drops out of the others' sharing and comes back.

#include <cmath>
#include <limits>
#include <memory>

#include "tests/host/BundleGroupFixture.h"
#include "tools/host/FakeReaper.h"

namespace
{

using Kind = kmhost::ComponentHandler::Kind;
using namespace Steinberg;

TEST_F(GroupBundleTest, GroupsAndProjectsStayApartAndTheProjectIsReadOnIdleTicks)
{
  auto reaper = std::make_shared<kmhost::FakeReaper>();
  char otherProject = 0;
  kmhost::ReaperTrack* tracks[4];
  for (auto*& track : tracks)
    track = &reaper->AddTrack("mic");
  tracks[3]->SetProject(&otherProject);
  // Two members of group A, one of group B, all in one project; one more of group A in another.
  AddMember(0, {reaper, tracks[0]});
  AddMember(0, {reaper, tracks[1]});
  AddMember(1, {reaper, tracks[2]});
  AddMember(0, {reaper, tracks[3]});
  for (size_t m = 0; m < members.size(); ++m)
    Talk(members[m], 1.4, 0.3, 1.4, 10 + static_cast<uint32_t>(m));
  host->Idle(1);

  // Halfway the fourth track moves into the first project; the plug-in notices on its next idle tick.
  Run(EveryBlock,
      [&](int block)
      {
        if (block != BlockAt(0.9)) return;
        tracks[3]->SetProject(reaper->DefaultProject());
        host->Idle(1);
      });

  EXPECT_NEAR(GainDb(0, 0.5, 0.9), kHalfShareDb, kShareToleranceDb);
  EXPECT_NEAR(GainDb(1, 0.5, 0.9), kHalfShareDb, kShareToleranceDb);
  EXPECT_NEAR(GainDb(2, 0.5, 0.9), 0.0, kSettledToleranceDb);
  EXPECT_NEAR(GainDb(3, 0.5, 0.9), 0.0, kSettledToleranceDb);
  const double thirdShareDb = -10.0 * std::log10(3.0);
  EXPECT_NEAR(GainDb(0, 1.0, 1.4), thirdShareDb, kShareToleranceDb);
  EXPECT_NEAR(GainDb(1, 1.0, 1.4), thirdShareDb, kShareToleranceDb);
  EXPECT_NEAR(GainDb(2, 1.0, 1.4), 0.0, kSettledToleranceDb);
  EXPECT_NEAR(GainDb(3, 1.0, 1.4), thirdShareDb, kShareToleranceDb);
}

// The begin, perform and end edits one member's host saw for a parameter, as (kind, value) pairs.
std::vector<std::pair<Kind, double>> Edits(const testsupport::HostMember& member, Vst::ParamID id)
{
  std::vector<std::pair<Kind, double>> edits;
  for (const auto& event : member.instance->Handler().Events())
    if (event.kind != Kind::kRestart && event.id == id)
      edits.emplace_back(event.kind, event.kind == Kind::kPerform ? event.value : 0.0);
  return edits;
}

std::vector<std::pair<Kind, double>> EditsOf(std::initializer_list<double> values)
{
  std::vector<std::pair<Kind, double>> edits;
  for (double value : values)
  {
    edits.emplace_back(Kind::kBegin, 0.0);
    edits.emplace_back(Kind::kPerform, value);
    edits.emplace_back(Kind::kEnd, 0.0);
  }
  return edits;
}

TEST_F(GroupBundleTest, TheNewestLinkedSettingsReachEveryMembersHostAsEdits)
{
  auto& x = AddMember(0);
  auto& y = AddMember(0); // quiet: it sits at -Range, which shows the agreed Range in its audio
  auto& z = AddMember(0);
  auto& w = AddMember(0); // bypassed until late: it follows the group all the same
  w.Set(kBypass, 1.0);
  Talk(x, 1.8, 0.3, 1.8, 1);
  Talk(y, 1.8, 0.0, 0.0, 2);
  Talk(z, 1.8, 0.3, 1.8, 3);
  Talk(w, 1.8, 0.3, 1.8, 4);

  // Each change is host automation on that member's audio thread.
  const int xRange = BlockAt(0.6), yRange = BlockAt(1.0), zRideTarget = BlockAt(1.2), wOn = BlockAt(1.5);
  auto plan = [&](int m, int b) -> std::optional<kmhost::ProcessOptions>
  {
    if (m == 0 && b == xRange) x.Automate(kRange, 15.0);
    if (m == 1 && b == yRange) y.Automate(kRange, 20.0);
    if (m == 2 && b == zRideTarget)
    {
      z.Automate(kRide, 3.0);
      z.Automate(kTarget, -30.0);
    }
    if (m == 3 && b == wOn) w.Automate(kBypass, 0.0);
    return kmhost::ProcessOptions{};
  };
  const int quietFrom = xRange, quietTo = BlockAt(0.75);
  int editsWithoutIdle = -1, bypassedRangeEdits = -1;
  Run(plan,
      [&](int b)
      {
        // No idle ticks for a while after the first change: the edits come from the idle tick.
        if (b == quietTo - 1)
          editsWithoutIdle = y.instance->Handler().Count(Kind::kPerform, kRange) +
                             z.instance->Handler().Count(Kind::kPerform, kRange);
        if (b == wOn - 1) bypassedRangeEdits = w.instance->Handler().Count(Kind::kPerform, kRange);
        if (b % 15 == 0 && (b < quietFrom || b >= quietTo)) host->Idle(1);
      });
  host->Idle(2);

  EXPECT_EQ(editsWithoutIdle, 0);
  EXPECT_EQ(bypassedRangeEdits, 2);
  const double range15 = 0.5, range20 = 20.0 / 30.0, ride3 = 0.25, target30 = 30.0 / 54.0;
  EXPECT_EQ(Edits(x, kRange), EditsOf({range20}));
  EXPECT_EQ(Edits(y, kRange), EditsOf({range15}));
  EXPECT_EQ(Edits(z, kRange), EditsOf({range15, range20}));
  EXPECT_EQ(Edits(w, kRange), EditsOf({range15, range20}));
  for (const auto* member : {&x, &y, &w})
  {
    EXPECT_EQ(Edits(*member, kRide), EditsOf({ride3}));
    EXPECT_EQ(Edits(*member, kTarget), EditsOf({target30}));
  }
  EXPECT_TRUE(Edits(z, kRide).empty());
  EXPECT_TRUE(Edits(z, kTarget).empty());
  for (const auto& member : members)
  {
    EXPECT_NEAR(member.Plain(kRange), 20.0, 1e-9);
    EXPECT_NEAR(member.Plain(kRide), 3.0, 1e-9);
    EXPECT_NEAR(member.Plain(kTarget), -30.0, 1e-9);
  }

  // The quiet member's audio follows the agreed Range at once, before any idle tick.
  EXPECT_NEAR(GainDb(1, 0.45, 0.6), -10.0, kSettledToleranceDb);
  EXPECT_NEAR(GainDb(1, 0.65, 0.75), -15.0, kSettledToleranceDb);
  EXPECT_NEAR(GainDb(1, 1.05, 1.2), -20.0, kSettledToleranceDb);
}

TEST_F(GroupBundleTest, AMemberThatStopsProcessingDropsOutAfterAHundredTicksAndReturns)
{
  AddMember(0);
  AddMember(0);
  Talk(members[0], 1.3, 0.3, 1.3, 1);
  Talk(members[1], 1.3, 0.3, 1.3, 2);
  // The second member's host stops feeding it from 0.8 s to 1.1 s.
  const int stop = BlockAt(0.8), resume = BlockAt(1.1);
  Run(
      [&](int m, int b) -> std::optional<kmhost::ProcessOptions>
      {
        if (m == 1 && b >= stop && b < resume) return std::nullopt;
        return kmhost::ProcessOptions{};
      },
      [](int) {});

  EXPECT_NEAR(GainDb(0, 0.5, 0.8), kHalfShareDb, kShareToleranceDb);
  // 100 ticks of 1 ms: until 0.9 s the stopped member still counts.
  EXPECT_NEAR(GainDb(0, 0.85, 0.895), kHalfShareDb, kShareToleranceDb);
  // Then the first one is alone (5 ms gain smoothing after the drop).
  EXPECT_NEAR(GainDb(0, 0.93, 1.1), 0.0, kSettledToleranceDb);
  // Back at the returning member's first tick.
  EXPECT_NEAR(GainDb(0, 1.13, 1.3), kHalfShareDb, kShareToleranceDb);
  EXPECT_NEAR(GainDb(1, 1.13, 1.3), kHalfShareDb, kShareToleranceDb);
}

TEST_F(GroupBundleTest, AStoppedMemberStaysGoneWhenTheGuardResetsAnotherMembersCore)
{
  AddMember(0);
  AddMember(0);
  Talk(members[0], 2.0, 0.3, 2.0, 1);
  Talk(members[1], 2.0, 0.3, 2.0, 2);
  // The second member stops for good at 0.6 s; at 0.8 s a NaN trips the first one's guard, which
  // resets its core. Its view of the table must not take the stopped member for alive again once its
  // own tick count, restarted from zero, would reach the tick at which it last saw it.
  members[0].in[testsupport::FramesOf(0.8, kRate) + 5] = std::numeric_limits<double>::quiet_NaN();
  const int stop = BlockAt(0.6);
  Run(
      [&](int m, int b) -> std::optional<kmhost::ProcessOptions>
      {
        if (m == 1 && b >= stop) return std::nullopt;
        return kmhost::ProcessOptions{};
      },
      [](int) {});

  for (double t = 0.85; t + 0.01 <= 2.0; t += 0.01)
    ASSERT_NEAR(GainDb(0, t, t + 0.01), 0.0, kSettledToleranceDb) << "at " << t << " s";
}

} // namespace
