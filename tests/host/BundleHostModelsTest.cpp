// The same edits of the group's settings in three hosts that pass values back and forth in their own
// ways: Ardour 7.3 (no run loop while the editor is closed, so the plug-in ticks on its own timer and
// tells its take-overs through output changes, which never come back; the host's control reaches the
// processor first and the controller only when the host next reads the parameter, handing back the
// copy it holds), a prompt host (edits come back in the next process call; its control reaches the
// controller, then the processor) and a late one (both 16 to 32 process calls late). In every host
// every member ends on the last edit of each setting, shows it, its host shows it and the quiet
// members apply it, and no member ever shows a value it had left.

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/GroupEditsFixture.h"

namespace
{

using namespace groupedits;

struct HostModel
{
  const char* name;
  bool ardour;
  int lateMin, lateMax; // the process calls it takes to send values back
};

constexpr HostModel kModels[] = {
    {"Ardour", true, 0, 0}, {"a prompt host", false, 0, 0}, {"a late host", false, 16, 32}};

class HostModelsTest : public GroupEditsTest
{
protected:
  // A new host of the model's kind, for a new group.
  void UseHost([[maybe_unused]] const HostModel& model)
  {
    members.clear();
    kmhost::HostOptions options;
#if defined(__linux__)
    // Ardour offers a run loop only while the plug-in's editor is open.
    options.runLoopOffer = model.ardour ? kmhost::RunLoopOffer::kNowhere : kmhost::RunLoopOffer::kHostContext;
    realTime = model.ardour;
#endif
    host.reset();
    std::string error;
    host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error, options);
    ASSERT_TRUE(host) << error;
  }
  void AddMembers(int count, const HostModel& model, std::mt19937& random)
  {
    for (int m = 0; m < count; ++m)
      GroupEditsTest::AddMembers(
          1, {true, std::uniform_int_distribution<int>(model.lateMin, model.lateMax)(random), model.ardour});
  }

  // An edit on the host's control at `at`, and the host's user-interface thread reading the member back:
  // at once, or after the member's next process call.
  void EditAndRead(std::vector<Action>& actions, double at, size_t member, ParamID id, double value,
                   bool readAtOnce)
  {
    actions.emplace_back(at, [this, member, id, value]
                         { Edit(members[member], id, value, Route::kHostControl); });
    actions.emplace_back(at + (readAtOnce ? 0.0 : blockFrames / kRate),
                         [this, member] { HostShows(members[member]); });
  }
  // From now on the blocks go at the pace of their audio, as in the host: runs that went faster, to place
  // a host's call between two process calls, end with every member's own timer ticking.
  std::function<void()> LetTheTimersTick()
  {
    return [this] { realTime = true; };
  }
  // The host's user-interface thread reading every member, as a host showing them all does.
  std::function<void()> ReadAll()
  {
    return [this]
    {
      for (const testsupport::HostMember& member : members)
        HostShows(member);
    };
  }

  // Each member showed the setting's values in the order of `edits`, skipping some perhaps, never one
  // it had left.
  bool InOrder(double Shared::*setting, const std::vector<double>& edits) const
  {
    bool inOrder = true;
    for (size_t m = 0; m < members.size(); ++m)
    {
      const std::vector<double> shown = ShownValues(m, setting);
      size_t e = 0;
      for (size_t i = 1; i < shown.size(); ++i)
      {
        while (e < edits.size() && !Same(edits[e], shown[i]))
          ++e;
        if (e++ == edits.size())
        {
          ADD_FAILURE() << "member " << m << " showed " << testing::PrintToString(shown) << " for edits "
                        << testing::PrintToString(edits);
          inOrder = false;
          break;
        }
      }
    }
    return inOrder;
  }
};

// An edit back to a recent value: Range on the first member := a, the second := b, the third := a, each
// w apart, each member read back after its next process call; every member read 0.25 and 0.5 s after
// the last edit.
TEST_F(HostModelsTest, AnEditBackToARecentValueEndsOnIt)
{
  std::mt19937 random(29);
  for (const HostModel& model : kModels)
    for (const double w : {0.1, 0.2, 0.3, 0.5, 0.75, 1.0})
    {
      SCOPED_TRACE(testing::Message() << model.name << ", edits " << w * 1000 << " ms apart");
      UseHost(model);
      AddMembers(8, model, random);
      const double last = 0.4 + 2 * w;
      Prepare(last + kRestSeconds + 0.3);
      std::vector<Action> actions{{last + 0.25, ReadAll()}, {last + 0.5, ReadAll()}};
      EditAndRead(actions, 0.4, 0, kRange, 12.0, false);
      EditAndRead(actions, 0.4 + w, 1, kRange, 18.0, false);
      EditAndRead(actions, last, 2, kRange, 12.0, false);
      RunScheduled(actions);
      AtRest({12.0, 0.0, -20.0});
      InOrder(&Shared::range, {12.0, 18.0, 12.0});
    }
}

// Quick edits: twelve, 30 ms apart, rotating over four members and over Range, Ride and Target, each
// edited member read back at once or after its next process call; in runs that start at different
// places of the blocks.
TEST_F(HostModelsTest, QuickEditsEndOnEachSettingsLastEdit)
{
  std::mt19937 random(30);
  for (const HostModel& model : kModels)
    for (int run = 0; run < 4; ++run)
    {
      SCOPED_TRACE(testing::Message() << model.name << ", run " << run);
      UseHost(model);
      AddMembers(4, model, random);
      const double first = 0.4 + 0.007 * run;
      std::vector<Action> actions;
      std::vector<double> edits[3];
      for (int i = 0; i < 12; ++i)
      {
        const int setting = i % 3;
        const ParamID id = setting == 0 ? kRange : setting == 1 ? kRide : kTarget;
        const double value = setting == 0 ? 11.0 + i : setting == 1 ? 1.0 + i * 0.5 : -30.0 - i;
        edits[setting].push_back(value);
        EditAndRead(actions, first + 0.03 * i, static_cast<size_t>(i % 4), id, value, run % 2 == 0);
      }
      const double last = first + 0.03 * 11;
      actions.emplace_back(last + 0.25, ReadAll());
      Prepare(last + kRestSeconds + 0.3);
      RunScheduled(actions);
      AtRest({edits[0].back(), edits[1].back(), edits[2].back()});
      InOrder(&Shared::range, edits[0]);
      InOrder(&Shared::ride, edits[1]);
      InOrder(&Shared::target, edits[2]);
    }
}

// Range set on two members' controls 60 to 100 ms apart: the group ends on the later edit.
TEST_F(HostModelsTest, TwoEditsOnTwoMembersEndOnTheLater)
{
  std::mt19937 random(31);
  for (const HostModel& model : kModels)
    for (const double gap : {0.06, 0.07, 0.08, 0.09, 0.1})
    {
      SCOPED_TRACE(testing::Message() << model.name << ", " << gap * 1000 << " ms apart");
      UseHost(model);
      AddMembers(4, model, random);
      Prepare(0.4 + gap + 32 * blockFrames / kRate + kRestSeconds + 0.3);
      std::vector<Action> actions;
      EditAndRead(actions, 0.4, 0, kRange, 15.0, false);
      EditAndRead(actions, 0.4 + gap, 1, kRange, 20.0, false);
      RunScheduled(actions);
      AtRest({20.0, 0.0, -20.0});
      InOrder(&Shared::range, {15.0, 20.0});
    }
}

// Seven Range edits on three members 100 ms apart, then one more 0.1 to 0.4 s after them: every member
// ends on the last, none going through the history again as its host sends the edits back.
TEST_F(HostModelsTest, ABurstOfEditsAndOneMoreEndOnTheLast)
{
  const std::vector<double> values = {8.0, 10.0, 14.0, 18.0, 22.0, 26.0, 28.0, 30.0};
  std::mt19937 random(32);
  for (const HostModel& model : kModels)
    for (const double after : {0.1, 0.2, 0.3, 0.4})
    {
      SCOPED_TRACE(testing::Message() << model.name << ", the last edit " << after * 1000 << " ms after");
      UseHost(model);
      AddMembers(4, model, random);
      std::vector<Action> actions;
      for (size_t e = 0; e < values.size(); ++e)
      {
        const double at = 0.4 + 0.1 * static_cast<double>(std::min<size_t>(e, 6)) + (e == 7 ? after : 0.0);
        EditAndRead(actions, at, 1 + e % 3, kRange, values[e], false);
      }
      Prepare(0.4 + 0.6 + after + 32 * blockFrames / kRate + kRestSeconds + 0.3);
      RunScheduled(actions);
      AtRest({30.0, 0.0, -20.0});
      InOrder(&Shared::range, values);
    }
}

#if defined(__linux__)
// Acting as Ardour: a member has told its host a take-over through output changes; another one is made
// on its own timer while the member is not processed (between two process calls). Before a process call
// reports it, the host holds the older value, and either reads the parameter and hands that copy back,
// which is no edit (the group keeps the newer value, the member keeps showing it and its host hears of it
// with the next process call), or its user sets the control back to that value, which is the user's edit
// (it reaches the processor in its next call, and the group ends on it). The own timer's ticks cannot be
// placed: a run in which the second take-over was reported before the host's call is made again.
TEST_F(HostModelsTest, WhatTheHostHeldBeforeATakeOverReachedItIsAnEditOnlyWhenTheUserMakesIt)
{
  struct Case
  {
    const char* name;
    std::function<void(const testsupport::HostMember&)> hostCall;
    double ends;
  };
  const Case cases[] = {
      {"the host hands its copy back", [](const testsupport::HostMember& m) { m.Shown(kRide); }, 3.0},
      {"the user sets the control back", [](const testsupport::HostMember& m) { m.Set(kRide, 8.0); }, 8.0}};
  const HostModel& ardour = kModels[0];
  std::mt19937 random(33);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    int placed = 0;
    for (int attempt = 0; attempt < 5 && placed == 0; ++attempt)
    {
      SCOPED_TRACE(testing::Message() << "attempt " << attempt);
      UseHost(ardour);
      realTime = false;
      AddMembers(3, ardour, random);
      Prepare(2.0);
      const auto waitUntilRide = [&](double value)
      {
        for (int wait = 0; wait < 100 && !Same(members[0].Plain(kRide), value); ++wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Same(members[0].Plain(kRide), value);
      };
      const int paused = BlockAt(0.8) + 5, resumed = BlockAt(1.2);
      bool valid = false;
      RunScheduled({{0.4, [&] { members[1].Set(kRide, 8.0); }},
                    {0.6, [&] { ASSERT_TRUE(waitUntilRide(8.0)); }},
                    {0.8, [&] { members[2].Set(kRide, 3.0); }},
                    {EndOfBlock(paused),
                     [&]
                     {
                       ASSERT_TRUE(waitUntilRide(3.0));
                       const double copy = *members[0].instance->NormalizedToPlain(
                           kRide, *members[0].instance->Handler().CopyOf(kRide));
                       valid = Same(copy, 8.0);
                       if (!valid) return;
                       c.hostCall(members[0]);
                       EXPECT_TRUE(Same(members[0].Plain(kRide), 3.0));
                     }},
                    {1.3, LetTheTimersTick()},
                    {1.5, ReadAll()}},
                   [&](int m, int b) -> std::optional<kmhost::ProcessOptions>
                   {
                     if (m == 0 && b > paused && b < resumed) return std::nullopt;
                     return kmhost::ProcessOptions{};
                   });
      if (!valid) continue;
      ++placed;
      AtRest({10.0, c.ends, -20.0});
      InOrder(&Shared::ride, {8.0, 3.0, c.ends});
    }
    EXPECT_EQ(placed, 1) << "the take-over was reported before the host's call in every attempt";
  }
}

// Acting as Ardour: the user changes a setting on the host's control while the process call that reports
// a take-over of it runs. The control's value misses that call and goes to the next; the report's value,
// taken in after the call, overwrites the host's copy, which the host then hands back: right after the
// reporting call, before the user's value reaches the member, or later. The user's value stays, on every
// member and in the host.
TEST_F(HostModelsTest, AHostsControlChangedWhileATakeOverIsReportedStays)
{
  const HostModel& ardour = kModels[0];
  std::mt19937 random(34);
  for (const bool readAtOnce : {true, false})
  {
    SCOPED_TRACE(readAtOnce ? "read right after the reporting call" : "read 0.2 s later");
    UseHost(ardour);
    realTime = false;
    AddMembers(3, ardour, random);
    Prepare(2.5);
    const int paused = BlockAt(0.4) + 5, resumed = BlockAt(0.8);
    RunScheduled({{0.4, [&] { members[1].Set(kRide, 8.0); }},
                  {EndOfBlock(paused),
                   [&]
                   {
                     // The own timer takes the change over; the member's next process call reports it.
                     for (int wait = 0; wait < 100 && !Same(members[0].Plain(kRide), 8.0); ++wait)
                       std::this_thread::sleep_for(std::chrono::milliseconds(10));
                     ASSERT_TRUE(Same(members[0].Plain(kRide), 8.0));
                   }},
                  {EndOfBlock(resumed - 1),
                   [&]
                   {
                     members[0].instance->Handler().ControlChanged(
                         kRide, *members[0].instance->PlainToNormalized(kRide, 3.0), true);
                   }},
                  {readAtOnce ? EndOfBlock(resumed) : 1.0, [&] { HostShows(members[0]); }},
                  {1.1, LetTheTimersTick()}},
                 [&](int m, int b) -> std::optional<kmhost::ProcessOptions>
                 {
                   if (m == 0 && b > paused && b < resumed) return std::nullopt;
                   return kmhost::ProcessOptions{};
                 });
    AtRest({10.0, 3.0, -20.0});
    InOrder(&Shared::ride, {8.0, 3.0});
  }
}
#endif

} // namespace
