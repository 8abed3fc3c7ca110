/*
 * Runs a callback on a thread of its own at a fixed period until Stop sets mStopping under mMutex,
 * wakes the thread through mWake and joins it; the destructor calls Stop.
 */
#include "framework/iplug/Timer.h"

namespace iplug
{

bool Timer::OnOwnThread() const noexcept
{
  return mThreadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

// A period of zero or less becomes 1 ms. mThread is declared last, so every member Run reads
// exists before it starts.
Timer::Timer(std::function<void()> callback, int periodMs)
    : mCallback(std::move(callback)), mPeriod(periodMs > 0 ? periodMs : 1), mThread([this] { Run(); })
{
}

Timer::~Timer()
{
  Stop();
}

void Timer::Stop()
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
  }
  mWake.notify_all();
  if (mThread.joinable()) mThread.join();
}

void Timer::Run()
{
  mThreadId.store(std::this_thread::get_id(), std::memory_order_release);
  auto next = std::chrono::steady_clock::now() + mPeriod;
  std::unique_lock<std::mutex> lock(mMutex);
  while (!mStopping)
  {
    if (mWake.wait_until(lock, next, [this] { return mStopping; })) break;
    // The lock is released around the callback so Stop can set the flag meanwhile.
    lock.unlock();
    mCallback();
    lock.lock();
    // Keep the rate without catching up on ticks a slow callback missed.
    next = std::max(next + mPeriod, std::chrono::steady_clock::now());
  }
}

} // namespace iplug
