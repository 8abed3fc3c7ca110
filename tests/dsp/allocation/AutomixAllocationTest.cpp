// A program of its own: it replaces the global operator new to count allocations.
#include "dsp/AutomixCore.h"

#include "../AutomixTestSupport.h"

#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using kestrovanmixer::dsp::GroupTable;
using kestrovanmixer::dsp::fixtures::Member;

// Three members share one group table; only allocations counted across each Process call are
// summed, so building members and filling their input may allocate freely.
TEST(AutomixAllocation, ProcessAllocatesNothing)
{
  GroupTable table;
  std::vector<std::unique_ptr<Member>> members;
  for (int i = 0; i < 3; ++i)
    members.push_back(std::make_unique<Member>(table, 48000, 2, 20 + i));
  members[0]->core->settings.ride = 6.0f; // the rider's path too
  members[2]->core->settings.priority = true;

  long during = 0;
  for (int block = 0; block < 400; ++block)
    for (std::size_t i = 0; i < members.size(); ++i)
    {
      Member& m = *members[i];
      // For the first 100 blocks every member gets -70, then member 0 gets -20 and the others -40,
      // so the levels change partway through the run.
      m.Fill(441, block < 100 ? -70.0 : (i == 0 ? -20.0 : -40.0));
      const long before = testsupport::AllocationCount();
      m.Process();
      during += testsupport::AllocationCount() - before;
    }
  EXPECT_EQ(during, 0);
  // 400 blocks of 441 samples must drive the tick count past 3000, so the zero above is measured
  // over runs in which the core really ticked.
  EXPECT_GT(members[0]->core->tickCount, 3000u);
}
