#pragma once
// A group whose members' users and hosts edit the settings the group shares (Range, Ride and Target).
// Members process in blocks in step, each on its own thread; between blocks the test acts as the
// host's user-interface thread while every member waits, so that each run goes the same way. The last
// member talks; the others sit in room noise far below it, so that their gain rests at -Range, the
// Range their core applies.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/BundleGroupFixture.h"

namespace groupedits
{

using Kind = kmhost::ComponentHandler::Kind;
using Steinberg::Vst::ParamID;

// Values read back from normalised ones are equal within rounding.
inline bool Same(double a, double b)
{
  return std::fabs(a - b) < 1e-6;
}

struct Shared
{
  double range = 10.0, ride = 0.0, target = -20.0;
  bool operator==(const Shared& other) const
  {
    return Same(range, other.range) && Same(ride, other.ride) && Same(target, other.target);
  }
};

inline std::ostream& operator<<(std::ostream& out, const Shared& shared)
{
  return out << "{Range " << shared.range << ", Ride " << shared.ride << ", Target " << shared.target << "}";
}

// How a member's host treats the edits it is told of.
struct EchoMode
{
  bool on = false;
  int lateCalls = 0;   // how many process calls later it sends them back
  bool ardour = false; // as Ardour 7.3 does (ComponentHandler::ActAsArdour)
};

// How a user's edit reaches the plug-in.
enum class Route
{
  kHostControl, // the host's own control of the parameter, on its user-interface thread
  kAutomation   // host automation, in the next process call
};

class GroupEditsTest : public GroupBundleTest
{
protected:
  static constexpr double kIdleSeconds = 0.02;
  // A quiet member's gain rests at -Range (RestingGainDb).
  static constexpr double kAppliedToleranceDb = 0.5;
  // "At rest": nothing changed for this long.
  static constexpr double kRestSeconds = 1.0;

  GroupEditsTest()
  {
    blockFrames = 1024; // a host's usual buffer
    lockStep = true;
  }

  // `count` members of a group, whose hosts treat edits as `echo` says.
  void AddMembers(int count, EchoMode echo = {}, int group = 0)
  {
    for (int m = 0; m < count; ++m)
    {
      kmhost::ComponentHandler& handler = AddMember(group).instance->Handler();
      if (echo.ardour)
        handler.ActAsArdour();
      else
        handler.EchoEdits(echo.on, echo.lateCalls);
    }
  }
  // A run of `seconds` for every member: the last one added talks from 0.2 s on.
  void Prepare(double seconds)
  {
    runSeconds = seconds;
    for (size_t m = 0; m < members.size(); ++m)
      Talk(members[m], seconds, 0.2, m + 1 == members.size() ? seconds : 0.2, 60 + static_cast<uint32_t>(m));
  }

  // What a member's parameters hold, and what its host shows of them (HostMember::Shown).
  static Shared Shown(const testsupport::HostMember& member)
  {
    return {member.Plain(kRange), member.Plain(kRide), member.Plain(kTarget)};
  }
  static Shared HostShows(const testsupport::HostMember& member)
  {
    return {member.Shown(kRange), member.Shown(kRide), member.Shown(kTarget)};
  }

  static void Edit(const testsupport::HostMember& member, ParamID id, double value, Route route)
  {
    if (route == Route::kHostControl)
      member.Set(id, value);
    else
      member.Automate(id, value);
  }

  double EndOfBlock(int b) const { return (b + 1) * blockFrames / kRate; }

  using Action = std::pair<double, std::function<void()>>;
  using Plan = std::function<std::optional<kmhost::ProcessOptions>(int, int)>;

  // The whole run, with the host's idle tick every 20 ms; each action once, at the end of the first
  // block that ends at or after its time, after that block's idle ticks. A host acting as Ardour reads
  // its members' parameters at moments of its own too, as it does whenever it shows them: after any
  // block, a member at random (handing back what changed since it last read). What every member shows is
  // recorded whenever it changes.
  void RunScheduled(std::vector<Action> actions, const Plan& plan = EveryBlock)
  {
    std::stable_sort(actions.begin(), actions.end(),
                     [](const Action& a, const Action& b) { return a.first < b.first; });
    history.assign(members.size(), {});
    std::uniform_int_distribution<size_t> pick;
    size_t next = 0;
    int ticks = 0;
    const auto start = std::chrono::steady_clock::now();
    Run(plan,
        [&](int b)
        {
          const double now = EndOfBlock(b);
          if (realTime) std::this_thread::sleep_until(start + std::chrono::duration<double>(now));
          for (; (ticks + 1) * kIdleSeconds <= now + 1e-9; ++ticks)
            host->Idle(1);
          for (; next < actions.size() && actions[next].first <= now + 1e-9; ++next)
            actions[next].second();
          testsupport::HostMember& someone = members[pick(readings) % members.size()];
          if (pick(readings) % kReadOneIn == 0 && someone.instance->Handler().ActsAsArdour())
            HostShows(someone);
          for (size_t m = 0; m < members.size(); ++m)
          {
            const Shared shown = Shown(members[m]);
            if (history[m].empty() || history[m].back().second != shown) history[m].emplace_back(now, shown);
          }
        });
    ASSERT_EQ(next, actions.size()) << "an action lies beyond the run";
  }

  // At the end of the run every member and its host show `expected`, and the quiet ones apply its Range.
  bool AtRest(const Shared& expected) const
  {
    bool rest = true;
    for (size_t m = 0; m < members.size(); ++m)
    {
      const Shared shown = Shown(members[m]);
      const Shared hostShows = HostShows(members[m]);
      const bool quiet = m + 1 < members.size();
      const double applied = quiet ? -RestingGainDb(m, runSeconds - 0.3, runSeconds) : expected.range;
      if (shown == expected && hostShows == expected &&
          std::fabs(applied - expected.range) <= kAppliedToleranceDb)
        continue;
      ADD_FAILURE() << "member " << m << " shows " << shown << ", its host " << hostShows
                    << ", and applies Range " << applied << "; expected " << expected;
      rest = false;
    }
    return rest;
  }

  // The values of one setting a member showed, in order.
  std::vector<double> ShownValues(size_t member, double Shared::*setting) const
  {
    std::vector<double> values;
    for (const auto& [at, shown] : history[member])
      if (values.empty() || !Same(values.back(), shown.*setting)) values.push_back(shown.*setting);
    return values;
  }

  // No member from `first` on showed a value of the setting again after it had left it.
  void ExpectNoneWentBack(double Shared::*setting, size_t first = 0) const
  {
    for (size_t m = first; m < members.size(); ++m)
    {
      const std::vector<double> shown = ShownValues(m, setting);
      for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 2; j < shown.size(); ++j)
          EXPECT_FALSE(Same(shown[i], shown[j]))
              << "member " << m << " went back: " << testing::PrintToString(shown);
    }
  }

  // The values of a parameter a member's host heard as edits from it.
  std::vector<double> Performs(size_t member, ParamID id) const
  {
    std::vector<double> values;
    for (const auto& event : members[member].instance->Handler().Events())
      if (event.kind == Kind::kPerform && event.id == id)
        values.push_back(*members[member].instance->NormalizedToPlain(id, event.value));
    return values;
  }

  static ParamID ParamOf(double Shared::*setting)
  {
    return setting == &Shared::range ? kRange : setting == &Shared::ride ? kRide : kTarget;
  }

  // Blocks at the pace of their audio, as a host's engine runs them: a plug-in's own timer then ticks
  // between them as it would in the host.
  bool realTime = false;
  // A host acting as Ardour reads a member after one block in kReadOneIn, as its user-interface thread
  // refreshes what it shows; the moments are drawn from `readings`.
  static constexpr size_t kReadOneIn = 4;
  std::mt19937 readings{35};
  double runSeconds = 0.0;
  std::vector<std::vector<std::pair<double, Shared>>> history;
};

} // namespace groupedits
