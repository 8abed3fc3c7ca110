#include "services/ServiceWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

using namespace kestrovanmixer::services;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{

// Hands out a fixed sequence of 32-bit values.
struct ScriptedGenerator
{
  std::vector<std::uint32_t> values;
  std::size_t next = 0;
  std::uint32_t operator()() { return values.at(next++); }
};

// Records pass times; the worker thread writes, the test thread waits and reads.
struct Passes
{
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Clock::time_point> starts;
  std::vector<Clock::time_point> ends;

  void Record(std::vector<Clock::time_point>& list)
  {
    {
      std::lock_guard lock(mutex);
      list.push_back(Clock::now());
    }
    changed.notify_all();
  }
  // Waits (at most a generous bound for a loaded machine) until `count` passes have ended.
  bool WaitForEnds(std::size_t count)
  {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return ends.size() >= count; });
  }
  std::size_t Count()
  {
    std::lock_guard lock(mutex);
    return starts.size();
  }
};

ServiceWorkerConfig QuickConfig(std::function<void(StopSignal&)> hook)
{
  ServiceWorkerConfig config;
  config.startDelayMs = 0;
  config.randomDelayMaxMs = 0;
  config.periodicHook = std::move(hook);
  return config;
}

} // namespace

TEST(UniformUpTo, RejectsTheRemainderAndStaysInRange)
{
  // 2^32 mod 6001 = 3588: x = 0 gives the low half 0 and is drawn again; the largest x gives 6000.
  ScriptedGenerator script{{0u, 0xFFFFFFFFu}};
  EXPECT_EQ(UniformUpTo(script, 6000), 6000u);
  EXPECT_EQ(script.next, 2u);
  // The smallest x whose low half reaches 3588 maps to 0 and is accepted.
  const std::uint32_t firstAccepted = (3588u + 6000u) / 6001u;
  ScriptedGenerator boundary{{firstAccepted - 1, firstAccepted}};
  EXPECT_EQ(UniformUpTo(boundary, 6000), 0u);
  EXPECT_EQ(boundary.next, 2u);
  ScriptedGenerator whole{{0xDEADBEEFu}};
  EXPECT_EQ(UniformUpTo(whole, 0xFFFFFFFFu), 0xDEADBEEFu); // the full range rejects nothing

  // Every value of 0..6000 turns up, none beyond (a fixed seed keeps this deterministic).
  std::mt19937 generator(20240601u);
  std::vector<int> counts(6001, 0);
  for (int i = 0; i < 600100; ++i)
  {
    const std::uint32_t r = UniformUpTo(generator, 6000);
    ASSERT_LE(r, 6000u);
    ++counts[r];
  }
  for (int count : counts)
    EXPECT_GT(count, 40); // expected 100 each
}

TEST(ServiceWorker, PassesRepeatAfterThePeriodCountedFromTheEndOfThePreviousPass)
{
  auto passes = std::make_shared<Passes>();
  ServiceWorkerConfig config = QuickConfig(
      [passes](StopSignal&)
      {
        passes->Record(passes->starts);
        std::this_thread::sleep_for(50ms);
        passes->Record(passes->ends);
      });
  config.periodMs = 100;
  config.waitSliceMs = 5;
  {
    ServiceWorker worker(std::move(config));
    ASSERT_TRUE(passes->WaitForEnds(3));
  }
  std::lock_guard lock(passes->mutex);
  for (std::size_t i = 1; i < passes->starts.size(); ++i)
    EXPECT_GE(passes->starts[i] - passes->ends[i - 1], 100ms);
}

TEST(ServiceWorker, DestroyedDuringTheStartDelayNeverRunsItsHook)
{
  auto passes = std::make_shared<Passes>();
  ServiceWorkerConfig config = QuickConfig([passes](StopSignal&) { passes->Record(passes->starts); });
  config.startDelayMs = 3600 * 1000;
  const auto start = Clock::now();
  {
    ServiceWorker worker(std::move(config));
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_LT(Clock::now() - start, 10s); // not the hour of the delay
  EXPECT_EQ(passes->Count(), 0u);
}

TEST(ServiceWorker, DestroyedBetweenPassesEndsWithoutAnotherPass)
{
  auto passes = std::make_shared<Passes>();
  ServiceWorkerConfig config = QuickConfig([passes](StopSignal&) { passes->Record(passes->ends); });
  config.waitSliceMs = 3600 * 1000; // only the stop request can end this wait
  const auto start = Clock::now();
  {
    ServiceWorker worker(std::move(config));
    ASSERT_TRUE(passes->WaitForEnds(1));
  }
  EXPECT_LT(Clock::now() - start, 10s);
  std::lock_guard lock(passes->mutex);
  EXPECT_EQ(passes->ends.size(), 1u);
}

TEST(ServiceWorker, DestructionWaitsForARunningPass)
{
  std::atomic<bool> inPass{false};
  std::atomic<bool> passEnded{false};
  {
    ServiceWorker worker(QuickConfig(
        [&](StopSignal&)
        {
          inPass.store(true, std::memory_order_release);
          std::this_thread::sleep_for(200ms);
          passEnded.store(true, std::memory_order_release);
        }));
    while (!inPass.load(std::memory_order_acquire))
      std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(passEnded.load(std::memory_order_acquire));
}

TEST(ServiceWorker, DestructionEndsTheWaitOfARunningPassAtOnce)
{
  // A pass that waits on its stop as a fetch does: the worker's destruction ends the wait.
  std::atomic<bool> inPass{false};
  std::atomic<bool> sawTheStop{false};
  Clock::time_point destroyed;
  {
    ServiceWorker worker(QuickConfig(
        [&](StopSignal& stop)
        {
          inPass.store(true, std::memory_order_release);
          sawTheStop.store(!stop.SleepUntil(Clock::now() + 1h), std::memory_order_release);
        }));
    while (!inPass.load(std::memory_order_acquire))
      std::this_thread::sleep_for(1ms);
    destroyed = Clock::now();
  }
  EXPECT_LT(Clock::now() - destroyed, 10s); // not the hour of the wait
  EXPECT_TRUE(sawTheStop.load(std::memory_order_acquire));
}

TEST(StopSignal, ActionsRunOnceOnTheStoppingThreadAndOnlyWhileTheyAreRegistered)
{
  StopSignal signal;
  int unregistered = 0;
  {
    const StopSignal::OnStop gone(signal, [&] { ++unregistered; });
  }
  std::vector<std::thread::id> ran; // written by the stopping thread, read after it is joined
  const StopSignal::OnStop registered(signal, [&] { ran.push_back(std::this_thread::get_id()); });
  std::thread::id stopper;
  std::thread stopping(
      [&]
      {
        stopper = std::this_thread::get_id();
        signal.Request();
        signal.Request();
      });
  stopping.join();
  EXPECT_EQ(ran, std::vector<std::thread::id>{stopper});
  EXPECT_EQ(unregistered, 0);

  // After the stop, an action runs at once, on the registering thread; sleeps end at once.
  std::thread::id late;
  const StopSignal::OnStop after(signal, [&] { late = std::this_thread::get_id(); });
  EXPECT_EQ(late, std::this_thread::get_id());
  EXPECT_FALSE(signal.SleepUntil(WaitClock::TimePoint::max()));
}

TEST(ServiceWorker, AThrowingHookNeitherEndsTheThreadNorTheProcess)
{
  auto passes = std::make_shared<Passes>();
  ServiceWorkerConfig config = QuickConfig(
      [passes](StopSignal&)
      {
        passes->Record(passes->ends);
        throw std::runtime_error("pass failed");
      });
  config.periodMs = 10;
  config.waitSliceMs = 5;
  ServiceWorker worker(std::move(config));
  EXPECT_TRUE(passes->WaitForEnds(3));
}

TEST(ServiceWorker, WithoutAThreadOrAHookItOnlyWaits)
{
  bool ran = false;
  ServiceWorkerConfig notStarted = QuickConfig([&](StopSignal&) { ran = true; });
  notStarted.startThread = false;
  {
    ServiceWorker worker(std::move(notStarted));
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(ran);
  ServiceWorker empty(QuickConfig({})); // stops cleanly at the end of the test
  std::this_thread::sleep_for(20ms);
}
