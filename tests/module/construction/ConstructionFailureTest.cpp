// An instance whose construction throws, as when memory runs out: the factory gives no object and a
// failure code, and the instance's place in the group table is free again. Every allocation the
// constructor makes on the host's thread fails once, in turn, until one construction needs no more.
//
// A program of its own: it links the allocation counter. The constructor starts the instance's
// worker thread.

#include <gtest/gtest.h>

#include "dsp/GroupTable.h"
#include "module/Entry.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/UserDataFolder.h"

namespace
{

int ClaimedSlots()
{
  int claimed = 0;
  for (const auto& slot : kestrovanmixer::dsp::ProcessGroupTable().slots)
    claimed += (slot.claim.load() & 1u) != 0;
  return claimed;
}

using namespace Steinberg;

TEST(Construction, AConstructorThatThrowsGivesNoObjectAFailureCodeAndFreesItsSlot)
{
  const testsupport::UserDataFolder userData; // no update check, no files in the user's folder
  ASSERT_TRUE(InitDll());
  IPluginFactory* factory = GetPluginFactory();
  ASSERT_TRUE(factory);
  PClassInfo info;
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  const int claimedBefore = ClaimedSlots();

  int refused = 0;
  for (long failing = 1;; ++failing)
  {
    void* obj = nullptr;
    testsupport::FailAllocationOfThisThread(failing);
    const tresult result = factory->createInstance(info.cid, Vst::IAudioProcessor::iid, &obj);
    const bool failed = testsupport::AllocationFailedOnThisThread();
    testsupport::FailAllocationOfThisThread(0);
    if (obj)
    {
      // Built: either past its last allocation, or one that failed was not needed.
      EXPECT_EQ(result, kResultOk);
      EXPECT_EQ(ClaimedSlots(), claimedBefore + 1);
      static_cast<Vst::IAudioProcessor*>(obj)->release();
      EXPECT_EQ(ClaimedSlots(), claimedBefore);
      if (!failed) break;
      continue;
    }
    SCOPED_TRACE(failing);
    ASSERT_TRUE(failed);
    EXPECT_NE(result, kResultOk);
    ASSERT_EQ(ClaimedSlots(), claimedBefore);
    ++refused;
  }
  EXPECT_GT(refused, 0);
  factory->release();
  EXPECT_TRUE(ExitDll());
}

} // namespace
