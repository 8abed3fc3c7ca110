// The idle tick's timer on Windows: it calls back only on the thread that started it, while that
// thread pumps its messages, and stops from anywhere.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "framework/iplug/Timer.h"

namespace
{

using namespace std::chrono_literals;
using iplug::MessageQueueTimer;

// The host's user-interface thread for a while: messages dispatched as they come.
void PumpFor(std::chrono::milliseconds duration)
{
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end)
  {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&message);
    Sleep(1);
  }
}

TEST(MessageQueueTimer, CallsBackOnItsOwnThreadOnlyWhileThatThreadPumps)
{
  const auto owner = std::this_thread::get_id();
  int calls = 0;
  bool elsewhere = false;
  MessageQueueTimer timer(
      [&]
      {
        ++calls;
        elsewhere = elsewhere || std::this_thread::get_id() != owner;
      },
      5);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls, 0);
  PumpFor(100ms);
  EXPECT_GT(calls, 0);
  EXPECT_FALSE(elsewhere);
  timer.Stop();
  const int stoppedAt = calls;
  PumpFor(30ms);
  EXPECT_EQ(calls, stoppedAt);
}

TEST(MessageQueueTimer, StopFromAnotherThreadReturnsOnceTheOwnerHasPumpedAndNoCallbackFollows)
{
  std::atomic<int> calls{0};
  MessageQueueTimer timer([&] { ++calls; }, 1);
  std::atomic<bool> stopped{false};
  std::thread stopper(
      [&]
      {
        timer.Stop();
        stopped = true;
      });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(stopped) << "the owner has not pumped, so a callback might still come";
  while (!stopped)
    PumpFor(1ms);
  stopper.join();
  const int stoppedAt = calls;
  PumpFor(30ms);
  EXPECT_EQ(calls, stoppedAt);
}

TEST(MessageQueueTimer, StopsFromItsOwnCallbackAndAfterItsThreadHasEnded)
{
  int calls = 0;
  std::unique_ptr<MessageQueueTimer> timer;
  timer = std::make_unique<MessageQueueTimer>(
      [&]
      {
        ++calls;
        timer->Stop();
      },
      1);
  PumpFor(50ms);
  EXPECT_EQ(calls, 1);

  // The thread's windows, and with them its timers, end with the thread.
  std::thread([&] { timer = std::make_unique<MessageQueueTimer>([] {}, 1); }).join();
  timer->Stop();
  timer.reset();
}

} // namespace
