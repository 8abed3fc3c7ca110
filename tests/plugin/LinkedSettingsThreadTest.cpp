// The linked-settings protocol raced as the plug-in runs it: host automation raising the own
// revision and publishing the group's agreement on the audio thread while the idle tick adopts on
// the user-interface thread. Failures are counted on each thread and checked after the join.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "plugin/LinkedSettings.h"

namespace
{

using kestrovanmixer::plugin::kParamRange;
using kestrovanmixer::plugin::kParamRide;
using kestrovanmixer::plugin::LinkedSettings;

constexpr uint64_t kRounds = 20000;

// Raises by two threads at once are never lost: the revision counts every one of them.
TEST(LinkedSettingsThreads, RaisesFromTwoThreadsAllCount)
{
  LinkedSettings linked;
  std::atomic<int> notRising{0};
  const auto raiser = [&](int paramIdx)
  {
    uint64_t last = 0;
    for (uint64_t i = 0; i < kRounds; ++i)
    {
      const uint64_t raised = linked.Raise(paramIdx, 30.0).value_or(0);
      notRising += raised <= last;
      last = raised;
    }
  };
  std::thread audio(raiser, kParamRange);
  std::thread ui(raiser, kParamRide);
  audio.join();
  ui.join();
  EXPECT_EQ(notRising.load(), 0);
  EXPECT_EQ(linked.Revision(), 2 * kRounds);
}

// An adoption never takes the own revision back below a raise made meanwhile on the audio thread:
// each raise there ends above the one before, and each adoption above the one before.
TEST(LinkedSettingsThreads, AdoptionNeverUndoesARaiseOfTheAudioThread)
{
  LinkedSettings linked;
  std::atomic<bool> done{false};
  uint64_t raisesNotRising = 0;
  uint64_t lastRaised = 0;
  std::thread audio(
      [&]
      {
        for (uint64_t i = 0; i < 5 * kRounds; ++i)
        {
          const uint64_t raised = linked.Raise(kParamRange, 20.0).value_or(0);
          raisesNotRising += raised <= lastRaised;
          lastRaised = raised;
          // Now and then another member's edit, newer still, which the idle tick then adopts while
          // the raises go on.
          if (i % 16 == 0) linked.Publish({raised + 32, 10.f, 0.f, -20.f, false});
        }
        done.store(true);
      });
  uint64_t adoptionsNotRising = 0;
  uint64_t lastAdopted = 0;
  while (!done.load())
  {
    if (const auto agreed = linked.Adopt())
    {
      adoptionsNotRising += agreed->revision <= lastAdopted;
      lastAdopted = agreed->revision;
    }
  }
  audio.join();
  EXPECT_EQ(raisesNotRising, 0u);
  EXPECT_EQ(adoptionsNotRising, 0u);
  EXPECT_GE(linked.Revision(), lastRaised);
}

// A reader that sees a revision sees the values published with it or later ones, never earlier ones.
TEST(LinkedSettingsThreads, AnAdoptedAgreementIsAtLeastAsNewAsItsRevision)
{
  LinkedSettings linked;
  std::atomic<bool> done{false};
  std::thread audio(
      [&]
      {
        for (uint64_t revision = 1; revision <= kRounds; ++revision)
        {
          const float v = static_cast<float>(revision);
          linked.Publish({revision, v, v, -v, false});
        }
        done.store(true);
      });
  uint64_t stale = 0;
  const auto check = [&](const LinkedSettings::Agreed& agreed)
  {
    const float v = static_cast<float>(agreed.revision);
    stale += agreed.range < v || agreed.ride < v || agreed.target > -v;
  };
  while (!done.load())
    if (const auto agreed = linked.Adopt()) check(*agreed);
  audio.join();
  EXPECT_EQ(stale, 0u);
  linked.Adopt();
  linked.Adopt();
  EXPECT_EQ(linked.Revision(), kRounds);
}

} // namespace
