#pragma once
// A timer that calls back on a thread of its own every period until it is stopped. Used for the idle
// tick when the host offers no run loop; the callback is responsible for serialising itself with the
// plug-in's other user-interface entry points. A mutex and a condition variable rather than the
// C++20 wait primitives, which are not reliable on every platform this code builds for.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace iplug
{

class Timer
{
public:
  // Starts at once; the first call comes one period later.
  Timer(std::function<void()> callback, int periodMs);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Any thread but the timer's own. Returns when no callback runs or will run.
  void Stop();

private:
  void Run();

  std::function<void()> mCallback;
  std::chrono::milliseconds mPeriod;
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStopping = false;
  std::thread mThread;
};

} // namespace iplug
