// An instance whose construction throws, as when memory runs out: the factory gives no object and a
// failure code, and the instance's place in the group table is free again. Every allocation the
// constructor makes on the host's thread fails once, in turn, until one construction needs no more.
//
// This program replaces the global operator new (a failure can be injected on the calling thread),
// so it is a program of its own. The constructor starts the instance's worker thread.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "dsp/GroupTable.h"
#include "plugin/Entry.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace
{

// The allocation of this thread that fails next: its number counted from the arming, 0 for none.
thread_local long tFailingAllocation = 0;
thread_local long tAllocations = 0;
thread_local bool tFailed = false;

void FailAllocation(long number)
{
  tFailingAllocation = number;
  tAllocations = 0;
  tFailed = false;
}

bool FailsNow()
{
  if (tFailingAllocation == 0 || ++tAllocations != tFailingAllocation) return false;
  tFailed = true;
  return true;
}

int ClaimedSlots()
{
  int claimed = 0;
  for (const auto& slot : kestrovanmixer::dsp::ProcessGroupTable().slots)
    claimed += (slot.claim.load() & 1u) != 0;
  return claimed;
}

} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
  if (FailsNow()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  return FailsNow() ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
  return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
  std::free(p);
}
void operator delete[](void* p) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
  std::free(p);
}
#pragma GCC diagnostic pop

namespace
{

using namespace Steinberg;

TEST(Construction, AConstructorThatThrowsGivesNoObjectAFailureCodeAndFreesItsSlot)
{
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
    FailAllocation(failing);
    const tresult result = factory->createInstance(info.cid, Vst::IAudioProcessor::iid, &obj);
    const bool failed = tFailed;
    FailAllocation(0);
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
