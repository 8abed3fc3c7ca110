// Edits of the settings a group shares (Range, Ride and Target) as users and hosts make them: each is
// an edit, whatever value it goes back to; the last of edits made apart is the one the group keeps;
// a host's late return of a value it was given is none; and at rest every member shows what it
// applies, which is what the group agreed.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/GroupEditsFixture.h"

namespace
{

using namespace groupedits;

// Sequences of edits 200 and 500 ms apart, where the last goes back to a value the group had: from one
// member, or from three; on the host's own control, with and without a host that sends the edits it is
// told of back, or as automation (from a host that sends them back, as VST3 has a host do). Every member
// ends on the last, shows it and applies it.
TEST_F(GroupEditsTest, AnEditBackToARecentValueReachesTheGroup)
{
  struct Step
  {
    int member;
    double value;
  };
  struct Sequence
  {
    const char* what;
    double Shared::*setting;
    std::vector<Step> steps;
  };
  const Sequence sequences[] = {
      {"A's Range 15, 20, 15", &Shared::range, {{0, 15.0}, {0, 20.0}, {0, 15.0}}},
      {"B's Range 15, C's 20, A's 15", &Shared::range, {{1, 15.0}, {2, 20.0}, {0, 15.0}}},
      {"A's Ride 3, 6, 3", &Shared::ride, {{0, 3.0}, {0, 6.0}, {0, 3.0}}},
      {"B's Target -30, C's -25, A's -30", &Shared::target, {{1, -30.0}, {2, -25.0}, {0, -30.0}}},
  };
  for (const Sequence& sequence : sequences)
    for (const Route route : {Route::kHostControl, Route::kAutomation})
      for (const bool echo : {false, true})
        for (const double apart : {0.2, 0.5})
        {
          if (route == Route::kAutomation && !echo) continue;
          SCOPED_TRACE(testing::Message()
                       << sequence.what
                       << (route == Route::kHostControl ? ", host's control" : ", automation")
                       << (echo ? ", echoing host" : "") << ", " << apart * 1000 << " ms apart");
          members.clear();
          const double last = 0.4 + apart * static_cast<double>(sequence.steps.size() - 1);
          AddMembers(4, {echo});
          Prepare(last + kRestSeconds + 0.2);
          std::vector<Action> actions;
          for (size_t i = 0; i < sequence.steps.size(); ++i)
          {
            const Step step = sequence.steps[i];
            actions.emplace_back(0.4 + apart * static_cast<double>(i),
                                 [&, step] {
                                   Edit(members[static_cast<size_t>(step.member)], ParamOf(sequence.setting),
                                        step.value, route);
                                 });
          }
          RunScheduled(actions);
          Shared expected;
          expected.*sequence.setting = sequence.steps.back().value;
          AtRest(expected);
        }
}

// One member's Range tuned 12.3, 12.4, 12.5, 12.4, at steps of 5 to 400 ms, in blocks of 64, 256 and
// 1024 frames, with and without a host that echoes: the last value stays on every member, shown and
// applied, and the tuned member's own control never leaves it.
TEST_F(GroupEditsTest, FineTuningKeepsTheLastValue)
{
  const double values[] = {12.3, 12.4, 12.5, 12.4};
  int runs = 0, kept = 0;
  for (const int frames : {64, 256, 1024})
    for (const double step : {0.005, 0.01, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4})
      for (const bool echo : {false, true})
      {
        SCOPED_TRACE(testing::Message() << frames << "-frame blocks, steps of " << step * 1000 << " ms"
                                        << (echo ? ", echoing host" : ""));
        members.clear();
        blockFrames = frames;
        const double last = 0.4 + 3.0 * step;
        AddMembers(3, {echo});
        Prepare(last + kRestSeconds + 0.2);
        std::vector<Action> actions;
        for (int i = 0; i < 4; ++i)
          actions.emplace_back(0.4 + step * i, [&, i] { members[0].Set(kRange, values[i]); });
        RunScheduled(actions);
        bool ownKept = true;
        for (const auto& [at, shown] : history[0])
          if (at > last + blockFrames / kRate) ownKept = ownKept && Same(shown.range, 12.4);
        EXPECT_TRUE(ownKept) << testing::PrintToString(ShownValues(0, &Shared::range));
        ++runs;
        kept += AtRest({12.4, 0.0, -20.0}) && ownKept;
      }
  EXPECT_EQ(kept, runs);
}

// Range set on a random member every 50 ms for 10 s, each time to a value not used before, with a
// host that echoes, in 1024-frame blocks: edits more than two blocks apart. The host's
// user-interface thread acts while the members process, as in a host, so that an edit reaches its
// member's next block or the one after. Every member ends on the last value, and on the way each
// shows the values in the order they were set, never one it left.
TEST_F(GroupEditsTest, EditsFiftyMsApartEndOnTheLastAndNeverGoBack)
{
  constexpr int kMembers = 8, kEdits = 200;
  lockStep = false;
  constexpr double kFirst = 0.4, kApart = 0.05;
  int runs = 0, endOnTheLast = 0;
  for (uint32_t seed = 1; seed <= 8; ++seed)
  {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    members.clear();
    AddMembers(kMembers, {true});
    Prepare(kFirst + kApart * (kEdits - 1) + kRestSeconds + 0.2);
    std::mt19937 random(seed);
    std::vector<double> values;
    for (int v = 0; v <= 300; ++v)
      if (v != 100) values.push_back(v / 10.0);
    std::shuffle(values.begin(), values.end(), random);
    values.resize(kEdits);
    std::vector<Action> actions;
    for (int e = 0; e < kEdits; ++e)
    {
      const size_t member = std::uniform_int_distribution<size_t>(0, kMembers - 1)(random);
      actions.emplace_back(kFirst + kApart * e,
                           [&, member, e] { members[member].Set(kRange, values[static_cast<size_t>(e)]); });
    }
    RunScheduled(actions);
    ++runs;
    endOnTheLast += AtRest({values.back(), 0.0, -20.0});
    for (size_t m = 0; m < members.size(); ++m)
    {
      // The place of each value shown in the order of the edits: always forward.
      std::vector<std::ptrdiff_t> order;
      for (const double shown : ShownValues(m, &Shared::range))
        if (!Same(shown, 10.0))
          order.push_back(
              std::find_if(values.begin(), values.end(), [&](double v) { return Same(v, shown); }) -
              values.begin());
      EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) &&
                  std::adjacent_find(order.begin(), order.end()) == order.end())
          << "member " << m << " showed edits " << testing::PrintToString(order);
    }
  }
  EXPECT_EQ(endOnTheLast, runs);
}

// In blocks shorter than the control period (16 and 32 frames; 64 for comparison) some blocks read no
// table. A member's Range is changed twice, two to five blocks apart, the second time one to three
// blocks before an idle tick, at every place of the control period, 100 times: the member's own host
// never hears an edit from it, least of all a value it had before.
TEST_F(GroupEditsTest, AnEditJustBeforeAnIdleTickIsNeverSentBackToItsOwnHostInTinyBlocks)
{
  constexpr int kTrials = 100;
  constexpr double kTrialSeconds = 0.05;
  for (const int frames : {16, 32, 64})
  {
    SCOPED_TRACE(testing::Message() << frames << "-frame blocks");
    members.clear();
    blockFrames = frames;
    AddMembers(2);
    Prepare(0.3 + (kTrials + 1) * kTrialSeconds + kRestSeconds);
    const double block = frames / kRate;
    // The edits the member's host had heard from it when each trial began, and at the end.
    std::vector<size_t> heardBefore(kTrials + 1);
    std::vector<Action> actions;
    for (int t = 0; t <= kTrials; ++t)
    {
      const double at = 0.3 + t * kTrialSeconds + (t % 3) * block;
      actions.emplace_back(at, [&, t] { heardBefore[static_cast<size_t>(t)] = Performs(0, kRange).size(); });
      if (t == kTrials) break;
      const double second = at + (2 + t % 4) * block;
      actions.emplace_back(at, [&, t] { members[0].Set(kRange, 5.0 + 0.2 * t); });
      actions.emplace_back(second, [&, t] { members[0].Set(kRange, 5.1 + 0.2 * t); });
      actions.emplace_back(second + (1 + t / 4 % 3) * block, [&] { host->Idle(1); });
    }
    RunScheduled(actions);
    int sentBack = 0;
    for (int t = 0; t < kTrials; ++t)
      sentBack += heardBefore[static_cast<size_t>(t + 1)] > heardBefore[static_cast<size_t>(t)];
    EXPECT_EQ(sentBack, 0) << testing::PrintToString(Performs(0, kRange));
    AtRest({5.1 + 0.2 * (kTrials - 1), 0.0, -20.0});
  }
}

// A host that sends the edits it is told of back to the plug-in only 16 to 32 process calls later
// (0.34 to 0.68 s in 1024-frame blocks). Range is changed on the other members 200 ms apart, so that
// each return reaches the slow member after the group has moved on: none of them is an edit. The slow
// member's host hears each change once, every member ends on the last, and the others never go back
// (the slow member's parameter shows what its host sends it).
TEST_F(GroupEditsTest, AHostsLateReturnOfATakenOverValueIsNoEdit)
{
  const double changes[] = {15.0, 20.0, 12.0, 25.0};
  for (const int late : {16, 24, 32})
  {
    SCOPED_TRACE(testing::Message() << "echoes " << late << " blocks late");
    members.clear();
    AddMembers(1, {true, late});
    AddMembers(3, {true});
    Prepare(0.4 + 0.2 * 3 + late * blockFrames / kRate + kRestSeconds + 0.3);
    std::vector<Action> actions;
    for (int c = 0; c < 4; ++c)
      actions.emplace_back(0.4 + 0.2 * c,
                           [&, c] { members[1 + static_cast<size_t>(c % 2)].Set(kRange, changes[c]); });
    RunScheduled(actions);
    AtRest({25.0, 0.0, -20.0});
    EXPECT_EQ(Performs(0, kRange), std::vector<double>(std::begin(changes), std::end(changes)));
    ExpectNoneWentBack(&Shared::range, 1);
  }
}

// A member's host that sends back an older value it was told after a newer one, and never the newer
// one: the older value is no edit, and the member's parameter keeps the newer one, which the host holds;
// what the member shows and what it runs never come apart.
TEST_F(GroupEditsTest, AnOlderValueSentBackAfterANewerOneLeavesTheMemberOnTheNewer)
{
  AddMembers(3);
  Prepare(3.6);
  RunScheduled({{0.4, [&] { members[1].Set(kRange, 15.0); }},
                {0.6, [&] { members[2].Set(kRange, 20.0); }},
                {0.9, [&] { members[0].Automate(kRange, 15.0); }},
                {0.95, [&]
                 {
                   EXPECT_TRUE(Same(members[0].Plain(kRange), 20.0));
                   EXPECT_TRUE(Same(members[1].Plain(kRange), 20.0));
                 }}});
  AtRest({20.0, 0.0, -20.0});
  EXPECT_EQ(Performs(0, kRange), (std::vector<double>{15.0, 20.0}));
  ExpectNoneWentBack(&Shared::range);
}

// A saved session reopened: every member restores a state with the group's settings, and the host
// keeps its plug-ins bypassed for the first two seconds while it goes on calling them. An edit made at
// any moment after the restore reaches every member within 100 ms, and two edits on two members 0.5 s
// in, 100 ms apart, leave the group on the later one.
TEST_F(GroupEditsTest, AnEditAfterASessionIsReopenedReachesEveryMemberAtOnce)
{
  constexpr int kMembers = 8;
  constexpr double kBypassedUntil = 2.0, kReach = 0.1;
  std::vector<uint8_t> saved;
  {
    testsupport::HostMember writer;
    writer.instance = NewInstance();
    writer.Set(kRange, 8.0);
    writer.Set(kRide, 2.0);
    ASSERT_EQ(writer.instance->GetState(saved), Steinberg::kResultOk);
  }
  struct Edits
  {
    const char* what;
    std::vector<std::pair<double, int>> at; // time and member
  };
  const Edits cases[] = {{"at 0.1 s", {{0.1, 3}}},
                         {"at 0.5 s", {{0.5, 5}}},
                         {"at 1.5 s", {{1.5, 1}}},
                         {"at 2.5 s", {{2.5, 6}}},
                         {"two at 0.5 s", {{0.5, 2}, {0.6, 4}}}};
  for (const Edits& c : cases)
  {
    SCOPED_TRACE(c.what);
    members.clear();
    AddMembers(kMembers, {true});
    for (auto& member : members)
      ASSERT_EQ(member.instance->SetState(saved), Steinberg::kResultOk);
    Prepare(3.5);
    std::vector<Action> actions;
    double value = 3.0;
    for (const auto& edit : c.at)
    {
      const auto member = static_cast<size_t>(edit.second);
      actions.emplace_back(edit.first, [&, member, value] { members[member].Set(kRange, value); });
      value += 1.5;
    }
    // The last edit is checked at the end of the first block 100 ms after its own block.
    const double lastValue = value - 1.5;
    actions.emplace_back(c.at.back().first + kReach + blockFrames / kRate,
                         [&]
                         {
                           for (size_t m = 0; m < members.size(); ++m)
                             EXPECT_TRUE(Same(members[m].Plain(kRange), lastValue))
                                 << "member " << m << " shows " << members[m].Plain(kRange);
                         });
    RunScheduled(actions,
                 [&](int m, int b) -> std::optional<kmhost::ProcessOptions>
                 {
                   if (b == 0) members[static_cast<size_t>(m)].Automate(kHostBypass, 1.0);
                   if (b == BlockAt(kBypassedUntil))
                     members[static_cast<size_t>(m)].Automate(kHostBypass, 0.0);
                   return kmhost::ProcessOptions{};
                 });
    AtRest({lastValue, 2.0, -20.0});
  }
}

// A member moved into another group takes that group's settings when the group has other members, and
// they keep theirs; moved into a group of its own it keeps its own. Whichever member holds the lower
// place in the table, whether the groups' revisions tie or the member's own is newer, and whether the
// host's control or automation moves it.
TEST_F(GroupEditsTest, AMemberMovedIntoAnotherGroupTakesThatGroupsSettings)
{
  for (const bool moverFirst : {true, false})
    for (const bool moverNewer : {false, true})
      for (const Route route : {Route::kHostControl, Route::kAutomation})
        for (const int into : {0, 2})
        {
          SCOPED_TRACE(testing::Message()
                       << (moverFirst ? "the mover in a lower place" : "the mover in a higher place")
                       << (moverNewer ? ", its group's revision newer" : ", revisions tied")
                       << (route == Route::kHostControl ? ", by the host's control" : ", by automation")
                       << (into == 0 ? ", into group A" : ", into an empty group C"));
          members.clear();
          // Group B: the mover and one more; group A: two quiet members and a talker, added last.
          if (moverFirst) AddMembers(1, {}, 1);
          AddMembers(2, {}, 0);
          if (!moverFirst) AddMembers(1, {}, 1);
          AddMembers(1, {}, 1);
          AddMembers(1, {}, 0);
          const size_t mover = moverFirst ? 0 : 2, otherB = 3;
          Prepare(2.0);
          std::vector<Action> actions{{0.3, [&] { members[moverFirst ? 1 : 0].Set(kRange, 8.0); }},
                                      {0.3, [&] { members[otherB].Set(kRange, moverNewer ? 19.0 : 20.0); }},
                                      {0.8, [&] { Edit(members[mover], kGroup, into, route); }}};
          if (moverNewer) actions.push_back({0.5, [&] { members[otherB].Set(kRange, 20.0); }});
          RunScheduled(actions);
          for (size_t m = 0; m < members.size(); ++m)
          {
            const bool inA = m != otherB && (m != mover || into == 0);
            EXPECT_TRUE(Same(members[m].Plain(kRange), inA ? 8.0 : 20.0))
                << "member " << m << " shows Range " << members[m].Plain(kRange);
            if (inA && m + 1 < members.size())
            {
              EXPECT_NEAR(RestingGainDb(m, 1.5, 2.0), -8.0, kAppliedToleranceDb) << "member " << m;
            }
          }
          ExpectNoneWentBack(&Shared::range);
        }
}

// A state that moves a member into another group and carries Range follows the move: into a group that
// has other members the member takes that group's Range, as they keep theirs; into a group of its own it
// keeps the state's.
TEST_F(GroupEditsTest, AStateThatMovesAMemberIntoAnotherGroupFollowsTheMove)
{
  for (const int into : {0, 2})
  {
    SCOPED_TRACE(into == 0 ? "into group A" : "into an empty group C");
    std::vector<uint8_t> state;
    {
      testsupport::HostMember writer;
      writer.instance = NewInstance();
      writer.Set(kGroup, into);
      writer.Set(kRange, 25.0);
      ASSERT_EQ(writer.instance->GetState(state), Steinberg::kResultOk);
    }
    members.clear();
    // Group B: the mover and one more; group A: two quiet members and a talker, added last.
    AddMembers(1, {}, 1);
    AddMembers(2, {}, 0);
    AddMembers(1, {}, 1);
    AddMembers(1, {}, 0);
    constexpr size_t kMover = 0, kOtherB = 3;
    Prepare(2.0);
    RunScheduled(
        {{0.3, [&] { members[1].Set(kRange, 8.0); }},
         {0.3, [&] { members[kOtherB].Set(kRange, 20.0); }},
         {0.8, [&] { ASSERT_EQ(members[kMover].instance->SetState(state), Steinberg::kResultOk); }}});
    for (size_t m = 0; m < members.size(); ++m)
    {
      const double expected = m == kOtherB ? 20.0 : m == kMover && into != 0 ? 25.0 : 8.0;
      EXPECT_TRUE(Same(members[m].Plain(kRange), expected))
          << "member " << m << " shows Range " << members[m].Plain(kRange) << ", not " << expected;
    }
  }
}

// A host that never sends back what it is told, and audio stopped for longer than two seconds while the
// host's idle time goes on: what the member told its host has lapsed, so that an automation point at
// one of those values after playback resumes is the user's edit.
TEST_F(GroupEditsTest, ValuesAHostOwesLapseByTheWallClockWhileNoAudioRuns)
{
  AddMembers(3);
  Prepare(3.0);
  const int pausedAfter = BlockAt(1.0), resumed = BlockAt(1.2);
  RunScheduled({{0.4, [&] { members[1].Set(kRange, 15.0); }},
                {0.7, [&] { members[2].Set(kRange, 20.0); }},
                {EndOfBlock(pausedAfter),
                 [&]
                 {
                   std::this_thread::sleep_for(std::chrono::milliseconds(2100));
                   host->Idle(1);
                 }},
                {1.4, [&] { members[0].Automate(kRange, 15.0); }}},
               [&](int, int b) -> std::optional<kmhost::ProcessOptions>
               {
                 if (b > pausedAfter && b < resumed) return std::nullopt;
                 return kmhost::ProcessOptions{};
               });
  AtRest({15.0, 0.0, -20.0});
}

// A member that its host bypasses while calling it as before follows the group, and its own edits reach
// the group, each within 100 ms, as under its own Bypass; the host hears each change once.
TEST_F(GroupEditsTest, AMemberBypassedByItsHostWhileCalledFollowsTheGroupAndItsEditsReachIt)
{
  constexpr double kReach = 0.1;
  AddMembers(3, {true});
  Prepare(2.5);
  const auto everyone = [&](ParamID id, double value)
  {
    return [&, id, value]
    {
      for (size_t m = 0; m < members.size(); ++m)
        EXPECT_TRUE(Same(members[m].Plain(id), value)) << "member " << m << " shows " << members[m].Plain(id);
    };
  };
  const double block = blockFrames / kRate;
  RunScheduled({{0.6, [&] { members[0].Set(kRide, 7.0); }},
                {0.6 + kReach + block, everyone(kRide, 7.0)},
                {1.0, [&] { members[1].Set(kTarget, -33.0); }},
                {1.0 + kReach + block, everyone(kTarget, -33.0)}},
               [&](int m, int b)
               {
                 if (m == 1 && b == BlockAt(0.3)) members[1].Automate(kHostBypass, 1.0);
                 if (m == 1 && b == BlockAt(1.6)) members[1].Automate(kHostBypass, 0.0);
                 return EveryBlock(m, b);
               });
  AtRest({10.0, 7.0, -33.0});
  EXPECT_EQ(Performs(1, kRide), std::vector<double>{7.0});
  EXPECT_EQ(Performs(0, kTarget), std::vector<double>{-33.0});
}

// A member whose host leaves it out for 100 to 150 ms (prefetch blocks, a bypass in which the host does
// not call it, or no calls at all), shorter than the idle ticks could tell: meanwhile another member
// changes Ride and this member's user changes Target. Both changes stay, on every member.
TEST_F(GroupEditsTest, EditsMadeWhileAMemberIsLeftOutBrieflyBothStay)
{
  enum class Gap
  {
    kPrefetch,
    kBypassNotCalled,
    kNotCalled
  };
  blockFrames = 256;
  for (const Gap gap : {Gap::kPrefetch, Gap::kBypassNotCalled, Gap::kNotCalled})
    for (const double length : {0.1, 0.125, 0.15})
    {
      SCOPED_TRACE(testing::Message() << (gap == Gap::kPrefetch          ? "prefetch"
                                          : gap == Gap::kBypassNotCalled ? "bypassed, not called"
                                                                         : "not called")
                                      << " for " << length * 1000 << " ms");
      members.clear();
      AddMembers(3, {true});
      Prepare(2.0);
      const int from = BlockAt(0.5), to = BlockAt(0.5 + length);
      RunScheduled({{0.52, [&] { members[0].Set(kRide, 7.0); }},
                    {0.5 + length * 0.6, [&] { members[1].Set(kTarget, -33.0); }}},
                   [&](int m, int b) -> std::optional<kmhost::ProcessOptions>
                   {
                     if (m != 1 || b < from - 1 || b > to) return kmhost::ProcessOptions{};
                     if (gap == Gap::kBypassNotCalled && b == from - 1) members[1].Automate(kHostBypass, 1.0);
                     if (gap == Gap::kBypassNotCalled && b == to) members[1].Automate(kHostBypass, 0.0);
                     if (b == from - 1 || b == to) return kmhost::ProcessOptions{};
                     if (gap == Gap::kPrefetch)
                     {
                       kmhost::ProcessOptions prefetch;
                       prefetch.processMode = Steinberg::Vst::kPrefetch;
                       return prefetch;
                     }
                     return std::nullopt;
                   });
      AtRest({10.0, 7.0, -33.0});
    }
}

// Two members load states with different Ranges at one revision, as when a saved session opens: the
// lower place in the table wins the tie and the other follows. Then the winner is not called for half a
// second, long enough to drop out of the others' reading, and comes back. The group stays on the
// winner's value throughout: no member goes back.
TEST_F(GroupEditsTest, ATieLoserFollowsTheWinnerWhileTheWinnerIsAway)
{
  std::vector<uint8_t> states[2];
  {
    testsupport::HostMember writer;
    writer.instance = NewInstance();
    for (int s = 0; s < 2; ++s)
    {
      writer.Set(kRange, s == 0 ? 15.0 : 20.0);
      ASSERT_EQ(writer.instance->GetState(states[s]), Steinberg::kResultOk);
    }
  }
  for (const double awayFrom : {0.05, 0.3})
  {
    SCOPED_TRACE(testing::Message() << "away from " << awayFrom * 1000 << " ms");
    members.clear();
    AddMembers(4, {true});
    ASSERT_EQ(members[0].instance->SetState(states[0]), Steinberg::kResultOk);
    ASSERT_EQ(members[1].instance->SetState(states[1]), Steinberg::kResultOk);
    Prepare(2.5);
    const int from = BlockAt(awayFrom), to = BlockAt(awayFrom + 0.5);
    RunScheduled({},
                 [&](int m, int b) -> std::optional<kmhost::ProcessOptions>
                 {
                   if (m == 0 && b >= from && b < to) return std::nullopt;
                   return kmhost::ProcessOptions{};
                 });
    AtRest({15.0, 0.0, -20.0});
    ExpectNoneWentBack(&Shared::range);
  }
}

} // namespace
