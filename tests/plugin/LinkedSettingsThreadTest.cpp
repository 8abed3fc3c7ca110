// The linked-settings protocol raced as the plug-in runs it: local changes on the user-interface
// thread and on the audio thread (host automation), the audio thread's blocks taking them in and
// publishing the group's agreement, and the idle tick reading and adopting it. Every thread keeps going
// until all have run their rounds, so that they overlap for the whole test. Failures are counted on each
// thread and checked after the join.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "plugin/LinkedSettings.h"

using kestrovanmixer::plugin::kParamRange;
using kestrovanmixer::plugin::kParamRide;
using kestrovanmixer::plugin::kParamTarget;
using kestrovanmixer::plugin::LinkedSettings;

// The tests' way to the agreement exactly as a reader finds it, every time it reads.
class LinkedSettingsProbe
{
public:
  explicit LinkedSettingsProbe(const LinkedSettings& settings) : linked(settings) {}
  // The agreement and the revision, or nothing while the writer is busy.
  std::optional<LinkedSettings::Settings> Read() const
  {
    LinkedSettings::Published published;
    if (!linked.ReadPublished(published)) return std::nullopt;
    return published.agreed;
  }

private:
  const LinkedSettings& linked;
};

namespace
{

constexpr int kRounds = 1000000;
constexpr int kParams[] = {kParamRange, kParamRide, kParamTarget};

// Runs each job on a thread of its own, all starting together; a job's `round` runs at least kRounds
// times and goes on until every job has run that many.
void Overlapping(const std::vector<std::function<void(int)>>& jobs)
{
  std::atomic<int> started{0}, finished{0};
  const int count = static_cast<int>(jobs.size());
  std::vector<std::thread> threads;
  for (const auto& round : jobs)
    threads.emplace_back(
        [&, round]
        {
          started.fetch_add(1);
          while (started.load() < count)
          {
          }
          for (int i = 0; i < kRounds || finished.load() < count; ++i)
          {
            round(i);
            if (i + 1 == kRounds) finished.fetch_add(1);
          }
        });
  for (std::thread& t : threads)
    t.join();
}

// The group's agreement read from the table by a member alone in its group: its own settings.
std::optional<LinkedSettings::Settings> Alone(const LinkedSettings::Settings* own)
{
  if (!own) return std::nullopt;
  return *own;
}

// A value of one of the three settings far from its default, so that every change counts.
float ValueOf(int setting, int round)
{
  const float step = static_cast<float>(round % 50);
  return setting == 0 ? 15.f + step * 0.1f : setting == 1 ? 6.f + step * 0.1f : -40.f + step * 0.1f;
}

// The agreement published for revision r: every value derives from r, so a torn copy shows.
LinkedSettings::Settings Derived(uint64_t r)
{
  const float v = static_cast<float>(r % 4096);
  return {r, {v, v + 1.f, -v}};
}

bool IsDerived(const LinkedSettings::Settings& s)
{
  return s == Derived(s.revision);
}

// Raises on two threads at once are never lost, and each thread sees its own raises rise.
TEST(LinkedSettingsThreads, RaisesFromTwoThreadsAllCount)
{
  LinkedSettings linked;
  std::atomic<uint64_t> raises{0};
  std::atomic<int> notRising{0};
  const auto raiser = [&](int paramIdx)
  {
    return [&, paramIdx, last = uint64_t{0}](int i) mutable
    {
      // Every call a change: the parameter moves between two values.
      const auto source = i % 3 == 0 ? LinkedSettings::Source::kProcessCall : LinkedSettings::Source::kMember;
      const uint64_t raised = linked.Receive(paramIdx, 30.0 - i % 2, source).raised.value_or(0);
      notRising += raised <= last;
      last = raised;
      raises.fetch_add(1);
    };
  };
  Overlapping({raiser(kParamRange), raiser(kParamRide)});
  EXPECT_EQ(notRising.load(), 0);
  // The next block publishes them all under the revision the last of them reached.
  EXPECT_EQ(linked.Prepare(0, 0, Alone).revision, raises.load());
}

// A reader never takes a torn agreement: every copy it finds is one the audio thread published whole.
TEST(LinkedSettingsThreads, AReaderFindsOnlyWholeAgreements)
{
  LinkedSettings linked;
  const LinkedSettingsProbe probe(linked);
  linked.Publish(Derived(0));
  int torn = 0;
  uint64_t standingNotWhole = 0;
  Overlapping({[&](int i) { linked.Publish(Derived(static_cast<uint64_t>(i / 2 + 1))); },
               [&](int)
               {
                 if (const auto read = probe.Read()) torn += !IsDerived(*read);
                 if (const auto standing = linked.StandingAgreement())
                   standingNotWhole += !IsDerived(standing->agreed);
               }});
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(standingNotWhole, 0u);
}

// The own revision never goes back: the audio thread's blocks take the changes in and follow newer
// agreements (an atomic maximum) while the user-interface thread raises it with its own changes.
TEST(LinkedSettingsThreads, TheAudioThreadNeverUndoesARaise)
{
  LinkedSettings linked;
  int raisesNotRising = 0;
  uint64_t lastRaised = 0;
  Overlapping(
      {[&](int i)
       {
         const LinkedSettings::Settings own = linked.Prepare(0, 0, Alone);
         // Now and then a block finds another member's newer change, which the next follows.
         if (i % 64 == 0) linked.Publish(Derived(own.revision + 2));
       },
       [&](int i)
       {
         const int setting = i % 3;
         if (const auto raised =
                 linked.Receive(kParams[setting], ValueOf(setting, i), LinkedSettings::Source::kMember)
                     .raised)
         {
           raisesNotRising += *raised <= lastRaised;
           lastRaised = *raised;
         }
       }});
  EXPECT_EQ(raisesNotRising, 0);
  EXPECT_GE(linked.Prepare(0, 0, Alone).revision, lastRaised);
}

// A member alone is its group: whatever the idle tick would take over is what the user last set. A
// change that a block has not taken in yet is never overwritten by an agreement without it.
TEST(LinkedSettingsThreads, AMembersOwnChangesAreNeverTakenBack)
{
  LinkedSettings linked;
  LinkedSettings::Values lastSet = LinkedSettings::kDefaults; // the user-interface thread's own record
  int takenBack = 0;
  Overlapping({[&](int) { linked.Publish(linked.Prepare(0, 0, Alone)); },
               [&](int i)
               {
                 const int setting = i % 3;
                 if (i % 5 == 0)
                 {
                   lastSet[static_cast<size_t>(setting)] = ValueOf(setting, i);
                   linked.Receive(kParams[setting], ValueOf(setting, i), LinkedSettings::Source::kMember);
                 }
                 if (const auto standing = linked.StandingAgreement())
                   takenBack += standing->agreed.values != lastSet;
               }});
  EXPECT_EQ(takenBack, 0);
}

} // namespace
