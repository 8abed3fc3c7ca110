// The run loop of the host context given to the factory (IPluginFactory3::setHostContext): where the
// context given to initialize offers none, the idle tick goes there. The host may release the factory
// while instances live, and the next GetPluginFactory builds a new one with no context until the host
// gives it one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "module/Entry.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "tools/host/CallingThread.h"
#include "tools/host/HostContext.h"
#include "tools/host/RunLoop.h"

namespace
{

using namespace Steinberg;
using kmhost::RunLoopOffer;

IPtr<IPluginFactory3> NewFactory()
{
  const kmhost::HostCall call;
  IPtr<IPluginFactory> factory = owned(GetPluginFactory());
  return kmhost::QueryInterface<IPluginFactory3>(factory);
}

// A context that offers `loop`, or one that offers nothing.
IPtr<kmhost::HostContext> Context(const IPtr<kmhost::RunLoop>& loop)
{
  return kmhost::MakeHostObject<kmhost::HostContext>(
      "km-host", loop, nullptr, nullptr, loop ? RunLoopOffer::kHostContext : RunLoopOffer::kNowhere);
}

tresult SetHostContext(IPluginFactory3& factory, const IPtr<kmhost::RunLoop>& loop)
{
  const kmhost::HostCall call;
  return factory.setHostContext(Context(loop)->Unknown());
}

// An initialised instance of the module's class, terminated and released at the end.
class Component
{
public:
  Component(IPluginFactory3& factory, FUnknown* context)
  {
    const kmhost::HostCall call;
    PClassInfo info;
    EXPECT_EQ(factory.getClassInfo(0, &info), kResultOk);
    void* made = nullptr;
    EXPECT_EQ(factory.createInstance(info.cid, Vst::IComponent::iid, &made), kResultOk);
    component = owned(static_cast<Vst::IComponent*>(made));
    EXPECT_TRUE(component && component->initialize(context) == kResultOk);
  }
  ~Component()
  {
    const kmhost::HostCall call;
    if (component) component->terminate();
  }
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

private:
  IPtr<Vst::IComponent> component;
};

TEST(FactoryContext, TheIdleTickTakesTheFactorysRunLoopWhileTheInstancesContextOffersNone)
{
  auto factoryLoop = kmhost::MakeHostObject<kmhost::RunLoop>();
  auto plainContext = Context(nullptr);
  IPtr<IPluginFactory3> factory = NewFactory();
  ASSERT_TRUE(factory);
  ASSERT_EQ(SetHostContext(*factory, factoryLoop), kResultOk);
  {
    const Component instance(*factory, plainContext->Unknown());
    EXPECT_EQ(factoryLoop->TimerCount(), 1);
    EXPECT_EQ(factoryLoop->RunTimers(), 1);

    // The instance's own context comes first.
    auto ownLoop = kmhost::MakeHostObject<kmhost::RunLoop>();
    const Component offered(*factory, Context(ownLoop)->Unknown());
    EXPECT_EQ(ownLoop->TimerCount(), 1);
    EXPECT_EQ(factoryLoop->TimerCount(), 1);
  }
  EXPECT_EQ(factoryLoop->TimerCount(), 0);
  EXPECT_EQ(kmhost::TakeCallsFromPluginThreads(), std::vector<std::string>{});
}

TEST(FactoryContext, AnInstanceKeepsTheLoopWhenTheFactoryGoesAndARebuiltFactoryOffersOnlyItsOwn)
{
  auto firstLoop = kmhost::MakeHostObject<kmhost::RunLoop>();
  auto plainContext = Context(nullptr);
  IPtr<IPluginFactory3> factory = NewFactory();
  ASSERT_EQ(SetHostContext(*factory, firstLoop), kResultOk);
  auto early = std::make_unique<Component>(*factory, plainContext->Unknown());
  ASSERT_EQ(firstLoop->TimerCount(), 1);

  // The host lets go of the factory, and with it of the context it gave it.
  factory = nullptr;
  EXPECT_EQ(firstLoop->RunTimers(), 1) << "the instance's tick stays where it was";

  // A new factory has no context: an instance of it ticks on its own thread.
  factory = NewFactory();
  {
    const Component withoutLoop(*factory, plainContext->Unknown());
    EXPECT_EQ(firstLoop->TimerCount(), 1);
  }
  auto secondLoop = kmhost::MakeHostObject<kmhost::RunLoop>();
  ASSERT_EQ(SetHostContext(*factory, secondLoop), kResultOk);
  {
    const Component late(*factory, plainContext->Unknown());
    EXPECT_EQ(secondLoop->TimerCount(), 1);
    EXPECT_EQ(firstLoop->TimerCount(), 1);
  }
  early.reset();
  EXPECT_EQ(firstLoop->TimerCount(), 0);
  EXPECT_EQ(secondLoop->TimerCount(), 0);
  factory = nullptr;
  EXPECT_EQ(kmhost::TakeCallsFromPluginThreads(), std::vector<std::string>{});
}

} // namespace
