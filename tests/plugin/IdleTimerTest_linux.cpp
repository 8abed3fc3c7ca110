// The idle tick on a Linux host's run loop: the host holds the timer handler by reference, and may
// let go of it, or call it once more, after the plug-in has unregistered it and is gone.

#include <gtest/gtest.h>

#include <vector>

#include "tests/plugin/PluginFixture.h"
#include "tools/host/HostContext.h"
#include "tools/host/RunLoop.h"

namespace
{

using namespace Steinberg;

// A run loop that keeps every handler it was asked to forget, as a host that releases them later.
class LateReleasingLoop : public kmhost::RunLoop
{
public:
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    kept.emplace_back(handler);
    return RunLoop::unregisterTimer(handler);
  }
  std::vector<IPtr<Linux::ITimerHandler>> kept;
};

TEST(IdleTimer, TheHandlerOutlivesThePlugInWhileTheHostHoldsItAndALateTickDoesNothing)
{
  auto loop = kmhost::MakeHostObject<LateReleasingLoop>();
  auto context = kmhost::MakeHostObject<kmhost::HostContext>("unit", loop, nullptr, nullptr);
  PlugPtr plug = MakePlug();
  ASSERT_EQ(plug->initialize(context->Unknown()), kResultOk);
  EXPECT_EQ(loop->RunTimers(), 1);
  ASSERT_EQ(plug->terminate(), kResultOk);
  plug.reset();
  ASSERT_EQ(loop->kept.size(), 1u);

  // The host's reference is the only one left, and it counts.
  Linux::ITimerHandler* handler = loop->kept.front();
  EXPECT_EQ(handler->addRef(), 2u);
  EXPECT_EQ(handler->release(), 1u);
  handler->onTimer(); // reaches nothing: the plug-in is gone
  loop->kept.clear(); // the last reference deletes the handler
}

} // namespace
