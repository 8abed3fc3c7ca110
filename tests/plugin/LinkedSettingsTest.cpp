// What counts as a change of the member's own among the values a linked parameter takes. A value the
// host already had is none: what it holds (the last value that crossed by any route) or what the
// parameter held; nor is a value the host sends back that it still owes (each value told through an
// edit, and each change of its own control, until it comes back or two seconds pass), which takes the
// values owed before it along. Everything else is the user's, even back to a value the member was given.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "plugin/LinkedSettings.h"

using kestrovanmixer::plugin::kParamRange;
using kestrovanmixer::plugin::LinkedSettings;

namespace kestrovanmixer::plugin
{
void PrintTo(const LinkedSettings::Settings& s, std::ostream* out)
{
  *out << "{revision " << s.revision << ": " << s.values[0] << ", " << s.values[1] << ", " << s.values[2]
       << "}";
}
} // namespace kestrovanmixer::plugin

namespace
{

constexpr double kRate = 48000.0;

// A linked parameter as the plug-in keeps it: one word that every write replaces whole. A host's value
// may land on the audio thread just before or just after the parameter's next compare-and-exchange.
struct Param
{
  std::atomic<double> value{LinkedSettings::kDefaults[0]};
  std::function<void()> landsBefore, landsAfter;

  double Value() const { return value.load(); }
  bool SetIf(double expected, double v)
  {
    if (const auto lands = std::exchange(landsBefore, {})) lands();
    const bool set = value.compare_exchange_strong(expected, v);
    if (const auto lands = std::exchange(landsAfter, {})) lands();
    return set;
  }
};

// The host's value of Range in a process call, as the plug-in takes it: judged, then shown.
LinkedSettings::Outcome InCall(LinkedSettings& linked, Param& param, double value)
{
  const LinkedSettings::Outcome outcome =
      linked.Receive(kParamRange, value, LinkedSettings::Source::kProcessCall);
  if (outcome.shows) param.value = *outcome.shows;
  return outcome;
}

// A member alone: its blocks take its changes in and find its own settings the group's, three in a row,
// so that they stand for the idle tick.
LinkedSettings::Standing Stand(LinkedSettings& linked)
{
  const auto alone = [](const LinkedSettings::Settings* own)
  { return own ? std::optional<LinkedSettings::Settings>(*own) : std::nullopt; };
  for (int block = 0; block < 3; ++block)
    linked.Publish(linked.Prepare(0, 0, alone));
  return *linked.StandingAgreement();
}

struct Step
{
  enum Kind
  {
    kTakeOver,     // the idle tick would send `value` to the host; `change` says whether it may
    kStand,        // the idle tick reads the agreement for the next take-over (else that one reads it)
    kLanding,      // the host's `value` lands in the parameter, not yet received
    kToldByEdit,   // the host is told `value` through an edit (and owes it back)
    kToldByOutput, // the host is told `value` through a process call's output changes
    kInCall,       // `value` comes in a process call; `change` says whether it is the user's
    kHostsControl, // `value` comes from setParamNormalized
    kMember,       // the member's own editor sets `value`
    kAudioSeconds  // `value` seconds of audio pass
  } kind;
  double value;
  bool change = false;
  std::optional<float> keep = {}; // what the parameter shows instead of the value
  bool tellHost = false;          // whether the host must hear the value again
};

TEST(LinkedSettings, OnlyAValueTheHostDidNotHaveIsTheUsersChange)
{
  using S = Step;
  struct Case
  {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"an edit sent back once, then again as what the host holds",
       {{S::kTakeOver, 15, true}, {S::kToldByEdit, 15}, {S::kInCall, 15}, {S::kInCall, 15}}},
      {"an edit sent back after a newer one was told: the parameter keeps the newer",
       {{S::kTakeOver, 15, true},
        {S::kToldByEdit, 15},
        {S::kTakeOver, 20, true},
        {S::kToldByEdit, 20},
        {S::kInCall, 15, false, 20.f},
        {S::kInCall, 20}}},
      {"sent back within two seconds of audio",
       {{S::kToldByEdit, 15}, {S::kToldByEdit, 20}, {S::kAudioSeconds, 1.9}, {S::kInCall, 15, false, 20.f}}},
      {"lapsed after two seconds of audio",
       {{S::kToldByEdit, 15}, {S::kToldByEdit, 20}, {S::kAudioSeconds, 2.1}, {S::kInCall, 15, true}}},
      {"a newer value sent back first: the older ones do not come back",
       {{S::kToldByEdit, 15}, {S::kToldByEdit, 20}, {S::kInCall, 20}, {S::kInCall, 15, true}}},
      {"output changes are never sent back: the user's edit back to an earlier value counts",
       {{S::kTakeOver, 15, true},
        {S::kToldByOutput, 15},
        {S::kTakeOver, 20, true},
        {S::kToldByOutput, 20},
        {S::kInCall, 15, true, {}, true}}},
      {"the user's change wipes nothing owed",
       {{S::kToldByEdit, 15},
        {S::kToldByEdit, 20},
        {S::kHostsControl, 18, true},
        {S::kInCall, 15, false, 18.f},
        {S::kInCall, 20, false, 18.f},
        {S::kInCall, 18}}},
      {"the host's own control reaches the processor late, after the group moved on",
       {{S::kHostsControl, 15, true},
        {S::kTakeOver, 20, true},
        {S::kToldByEdit, 20},
        {S::kInCall, 15, false, 20.f},
        {S::kInCall, 20}}},
      {"the host hands back what it holds while a take-over is not yet reported: the parameter keeps it",
       {{S::kTakeOver, 8, true},
        {S::kToldByOutput, 8},
        {S::kTakeOver, 3, true},
        {S::kHostsControl, 8, false, 3.f},
        {S::kToldByOutput, 3},
        {S::kHostsControl, 3},
        {S::kInCall, 8, true, {}, true}}},
      {"the user sets back what the host holds while a take-over is not yet reported: a change",
       {{S::kTakeOver, 8, true},
        {S::kToldByOutput, 8},
        {S::kTakeOver, 3, true},
        {S::kInCall, 8, true, {}, true}}},
      {"the host's control at a value the host or the parameter has is no change",
       {{S::kHostsControl, 10},
        {S::kInCall, 10},
        {S::kTakeOver, 12, true},
        {S::kToldByOutput, 12},
        {S::kHostsControl, 12},
        {S::kInCall, 12}}},
      {"a value told through an edit is sent again only once the host sent it back",
       {{S::kTakeOver, 15, true},
        {S::kToldByEdit, 15},
        {S::kMember, 12, true},
        {S::kTakeOver, 15, false},
        {S::kInCall, 15, false, 12.f},
        {S::kTakeOver, 15, true}}},
      {"a value told through output changes may be sent again at once",
       {{S::kTakeOver, 15, true}, {S::kToldByOutput, 15}, {S::kMember, 12, true}, {S::kTakeOver, 15, true}}},
      {"a host's value landing in the parameter holds a take-over back; then it counts",
       {{S::kLanding, 15}, {S::kTakeOver, 20, false}, {S::kInCall, 15, true}, {S::kTakeOver, 20, true}}},
      {"a change counted after the idle tick read the agreement holds a take-over back",
       {{S::kStand, 0}, {S::kHostsControl, 18, true}, {S::kTakeOver, 20, false}}},
      {"the user's change in a process call after a value told through output changes is told again",
       {{S::kToldByOutput, 8}, {S::kInCall, 3, true, {}, true}, {S::kToldByEdit, 5}, {S::kInCall, 12, true}}},
      {"the host handing back the value told through output changes leaves the telling again due",
       {{S::kTakeOver, 8, true},
        {S::kToldByOutput, 8},
        {S::kHostsControl, 8},
        {S::kInCall, 3, true, {}, true},
        {S::kHostsControl, 3},
        {S::kInCall, 5, true}}},
      {"a value told through an edit is sent again once it lapsed",
       {{S::kToldByEdit, 15}, {S::kAudioSeconds, 2.1}, {S::kTakeOver, 15, true}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    LinkedSettings linked;
    Param param;
    std::optional<LinkedSettings::Standing> standing;
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
      SCOPED_TRACE(testing::Message() << "step " << i);
      const Step& step = c.steps[i];
      const float value = static_cast<float>(step.value);
      switch (step.kind)
      {
      case S::kStand:
        standing = Stand(linked);
        break;
      case S::kTakeOver:
        if (!standing) standing = Stand(linked);
        EXPECT_EQ(linked.TakeOver(0, value, param, *standing), step.change);
        standing.reset();
        break;
      case S::kLanding:
        param.value = value;
        break;
      case S::kMember:
        param.value = value;
        EXPECT_EQ(linked.Receive(kParamRange, value, LinkedSettings::Source::kMember).raised.has_value(),
                  step.change);
        break;
      case S::kToldByEdit:
      case S::kToldByOutput:
        linked.Told(kParamRange, value, step.kind == S::kToldByEdit);
        break;
      case S::kInCall:
      case S::kHostsControl:
      {
        const LinkedSettings::Outcome outcome =
            step.kind == S::kInCall
                ? InCall(linked, param, value)
                : linked.Receive(kParamRange, value, LinkedSettings::Source::kHostControl);
        if (step.kind == S::kHostsControl && outcome.shows) param.value = *outcome.shows;
        EXPECT_EQ(outcome.raised.has_value(), step.change);
        EXPECT_TRUE(LinkedSettings::Same(param.Value(), step.keep.value_or(value))) << param.Value();
        EXPECT_EQ(outcome.tellHost, step.tellHost);
        break;
      }
      case S::kAudioSeconds:
        for (int block = 0; block < static_cast<int>(step.value * kRate / 1024.0 + 0.5); ++block)
          linked.AdvanceClock(1024, kRate);
        break;
      }
    }
  }
}

// The group agrees on Range `range`, three blocks in a row: it stands for the idle tick. Each block takes
// the member's own changes in first.
LinkedSettings::Standing GroupAgrees(LinkedSettings& linked, float range)
{
  const LinkedSettings::Settings group{100, {range, 0.f, -20.f}};
  const auto read = [&](const LinkedSettings::Settings*) { return std::optional(group); };
  for (int block = 0; block < 3; ++block)
  {
    linked.Prepare(0, 0, read);
    linked.Publish(group);
  }
  return *linked.StandingAgreement();
}

// A take-over on the user-interface thread meets a host's value landing on the audio thread, just before
// the parameter's compare-and-exchange or just after it (before the record of what the parameter holds
// follows). A host's change stays in the parameter and counts; a value that is no change lets the
// take-over through. Either way the record agrees with the parameter afterwards, so that the group's
// next value is taken over.
TEST(LinkedSettings, ATakeOverMeetingAHostsValueLeavesTheParameterAndItsRecordInStep)
{
  struct Case
  {
    const char* what;
    bool landsBefore;
    double hostValue;
    bool takenOver;
    double shows;
  };
  const Case cases[] = {
      {"a change, before the parameter's exchange", true, 15.0, false, 15.0},
      {"a change, after the parameter's exchange", false, 15.0, false, 15.0},
      {"the value shown, before the parameter's exchange", true, 10.0, true, 20.0},
      {"the value shown, after the parameter's exchange", false, 10.0, true, 20.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    LinkedSettings linked;
    Param param;
    const LinkedSettings::Standing standing = GroupAgrees(linked, 20.f);
    std::optional<LinkedSettings::Outcome> landed;
    (c.landsBefore ? param.landsBefore : param.landsAfter) = [&]
    { landed = InCall(linked, param, c.hostValue); };
    EXPECT_EQ(linked.TakeOver(0, 20.0, param, standing), c.takenOver);
    EXPECT_EQ(param.Value(), c.shows);
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->raised.has_value(), !c.takenOver);
    EXPECT_TRUE(linked.TakeOver(0, 25.0, param, GroupAgrees(linked, 25.f)));
    EXPECT_EQ(param.Value(), 25.0);
  }
}

// Should the record of what a parameter holds and the parameter disagree, two idle ticks in a row that
// find them so by the same values repair the record; one tick, or a parameter still moving, does not: a
// host's value may be landing on the audio thread.
TEST(LinkedSettings, ARecordOutOfStepWithItsParameterIsRepairedOnceTwoTicksFindItSo)
{
  LinkedSettings linked;
  Param param;
  const LinkedSettings::Standing standing = GroupAgrees(linked, 20.f);
  for (const double landing : {15.0, 16.0})
  {
    param.value = landing;
    linked.RepairRecord(0, param.Value());
    EXPECT_FALSE(linked.TakeOver(0, 20.0, param, standing));
  }
  linked.RepairRecord(0, param.Value());
  EXPECT_TRUE(linked.TakeOver(0, 20.0, param, standing));
  EXPECT_EQ(param.Value(), 20.0);
}

// A member that moves into another group takes that group's settings when it has other members, and
// drops the change it had not published yet; in an empty group it keeps its own. A project that becomes
// known (under REAPER without a run loop, only when the editor opens) is no move: the revisions decide.
TEST(LinkedSettings, AMoveTakesTheGroupsSettingsAProjectBecomingKnownIsNone)
{
  using Settings = LinkedSettings::Settings;
  struct Case
  {
    const char* what;
    int32_t group;
    uint64_t project;
    bool othersThere;
    float range; // the Range the member publishes after the change
  };
  constexpr uint64_t kProject = 0x7f00;
  const Case cases[] = {
      {"into another group with members", 1, 0, true, 10.f},
      {"into an empty group", 1, 0, false, 20.f},
      {"its project becomes known", 0, kProject, true, 20.f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The others have agreed on Range 10 at revision 1.
    const Settings others{1, {10.f, 0.f, -20.f}};
    int32_t group = 0;
    uint64_t project = 0;
    const auto read = [&](const Settings* own) -> std::optional<Settings>
    {
      const bool there = c.othersThere && (group != 0 || project != 0);
      if (!own) return there ? std::optional<Settings>(others) : std::nullopt;
      return there && others.revision > own->revision ? others : *own;
    };
    LinkedSettings linked;
    linked.Publish(linked.Prepare(group, project, read));
    linked.Receive(kParamRange, 20.0, LinkedSettings::Source::kMember);
    group = c.group;
    project = c.project;
    EXPECT_EQ(linked.Prepare(group, project, read).values[0], c.range);
  }
}

// A change builds on the newest agreement the member has seen: the group's present one, read as the
// block takes the change in, or the one its last block found when that reading missed a slot its member
// was writing.
TEST(LinkedSettings, AChangeBuildsOnTheNewestAgreementSeen)
{
  using Settings = LinkedSettings::Settings;
  struct Case
  {
    const char* what;
    Settings readNow;
    Settings expected;
  };
  const Settings lastFound{5, {20.7f, 6.2f, -29.3f}};
  const Case cases[] = {
      {"the reading finds a newer agreement", {6, {20.7f, 6.2f, -19.3f}}, {7, {20.7f, 8.7f, -19.3f}}},
      {"the reading misses the newest slot", {4, {14.7f, 6.2f, -29.3f}}, {6, {20.7f, 8.7f, -29.3f}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    LinkedSettings linked;
    const auto read = [&](const Settings* own) -> std::optional<Settings>
    { return own ? std::optional<Settings>(c.readNow) : std::nullopt; };
    linked.Prepare(0, 0, read);
    linked.Publish(lastFound);
    linked.Receive(kestrovanmixer::plugin::kParamRide, 8.7, LinkedSettings::Source::kMember);
    EXPECT_EQ(linked.Prepare(0, 0, read), c.expected);
  }
}

} // namespace
